// A telephone whose reply never ends: the exchange stops at the message bounds, fails, holds
// bounded memory, logs the cut once, and the next exchange works.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "harness/PhoneScript.h"
#include "protocol/ProtocolConstants.h"
#include "protocol/Requests.h"
#include "tests/protocol/ExchangeFixture.h"
#include "util/Log.h"

namespace {

using Data::DeviceRequest;
using Data::USBPacket;

std::string CountReply(long long session)
{
    return "{\"session\" : " + std::to_string(session) + ", \"return_code\" : 0, \"data\" : {\"count\" : 7}}";
}

// Answers the first request with a frame announcing more, and every acknowledgement with one
// more such frame. With `last` set, frame number `last` is the last one and carries the reply.
// Later requests get a one-frame reply.
class Flood {
public:
    Flood(Harness::ScriptedPeer& phone, const std::string& payload, std::size_t last = 0)
        : state(std::make_shared<State>())
    {
        state->frame = Frame(payload, true);
        state->last = last;
        phone.SetResponder([state = state](const std::string& frame) { return state->Answer(frame); });
    }

    std::size_t Acknowledgements() const
    {
        std::lock_guard guard(state->mutex);
        return state->acknowledgements;
    }

private:
    struct State {
        std::vector<std::string> Answer(const std::string& bytes)
        {
            const auto packet = USBPacket::Parse(bytes);
            if (!packet)
                return {};
            std::lock_guard guard(mutex);
            if (!packet->follow && packet->payload == "{") {
                ++acknowledgements;
                return {Next()};
            }
            const long long requestSession = SessionOf(packet->payload);
            if (++requests > 1)
                return {Frame(CountReply(requestSession))};
            session = requestSession;
            return {Next()};
        }

        std::string Next() const
        {
            if (last != 0 && acknowledgements + 1 == last)
                return Frame(CountReply(session));
            return frame;
        }

        mutable std::mutex mutex;
        std::string frame;
        std::size_t last = 0;
        std::size_t acknowledgements = 0;
        int requests = 0;
        long long session = -1;
    };

    std::shared_ptr<State> state;
};

// Largest and present resident size of this process, in bytes.
std::size_t MemoryFigure(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(key + ":", 0) == 0)
            return std::stoull(line.substr(key.size() + 1)) * 1024;
    }
    return 0;
}

struct EndlessReply {
    const char* name;
    std::size_t payload; // bytes in every frame
    bool raw; // a recording download, which turns the traffic log off
    bool logged; // the traffic log's folder exists (a flood of full frames would fill it)
    std::size_t framesRead; // until the exchange gives up
};

void PrintTo(const EndlessReply& c, std::ostream* out)
{
    *out << c.name;
}

// Empty frames meet the frame bound; full ones both bounds at once; frames longer than a sender
// may make (the read buffer holds 2037 payload bytes) the byte bound first.
const EndlessReply Cases[] = {
    {"empty_frames", 0, false, true, DeviceRequest::MaxMessageFrames},
    {"over_long_frames", 2037, false, false, DeviceRequest::MaxMessageBytes / 2037 + 1},
    {"full_frames_of_a_recording", USBPacket::MaxPayloadLength, true, true, DeviceRequest::MaxMessageFrames},
};

std::string ReadLog(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

class EndlessReplyExchange : public Exchange, public ::testing::WithParamInterface<EndlessReply> {};

} // namespace

TEST_P(EndlessReplyExchange, EndsFailedAtTheBoundAndTheNextExchangeWorks)
{
    const EndlessReply& c = GetParam();
    const std::filesystem::path log = env.Documents() / "Quorrel" / "vexlo_log.log";
    if (c.logged)
        std::filesystem::create_directories(log.parent_path());
    const std::size_t residentBefore = MemoryFigure("VmRSS");

    Flood flood(phone, std::string(c.payload, 'f'));
    std::string raw = "kept";
    Data::QuerySound sound(Data::QuerySound::SoundFile);
    Data::GetCount count(Data::ResourceType::ContactCards);
    DeviceRequest& request = c.raw ? static_cast<DeviceRequest&>(sound) : count;
    auto exchange = std::async(std::launch::async, [&] {
        Util::SetWriteLog(!c.raw);
        json::Object reply = request.Transfer(raw);
        Util::SetWriteLog(true);
        return reply;
    });

    EXPECT_TRUE(IsErrorObject(Finish(exchange)));
    EXPECT_EQ(raw, "kept") << "no bytes of a cut message reach the caller";
    EXPECT_EQ(flood.Acknowledgements(), c.framesRead - 1) << "every frame acknowledged but the one past the bound";
    EXPECT_LT(MemoryFigure("VmHWM"), residentBefore + 3 * DeviceRequest::MaxMessageBytes);

    const std::string lines = ReadLog(log);
    if (c.logged && !c.raw) {
        const std::string cut = "frames:" + std::to_string(c.framesRead) +
            " bytes:" + std::to_string(c.framesRead * c.payload) + ":--message cut--\r\n";
        EXPECT_NE(lines.find(cut), std::string::npos);
        EXPECT_EQ(lines.find("--message cut--"), lines.rfind("--message cut--")) << "said once";
    } else {
        EXPECT_EQ(lines, "");
    }

    Data::GetCount next(Data::ResourceType::ContactCards);
    auto after = Start(next);
    const json::Object reply = Finish(after);
    ASSERT_FALSE(IsErrorObject(reply));
    EXPECT_EQ(reply["data"]["count"].As<json::Number>().Value(), 7);
}

INSTANTIATE_TEST_SUITE_P(Telephone, EndlessReplyExchange, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Exchange, ReplyOfExactlyTheFrameBoundIsTaken)
{
    Flood flood(phone, "", DeviceRequest::MaxMessageFrames);
    Data::GetCount request(Data::ResourceType::ContactCards);
    auto exchange = Start(request);
    const json::Object reply = Finish(exchange);
    ASSERT_FALSE(IsErrorObject(reply));
    EXPECT_EQ(reply["session"].As<json::Number>().Value(), request.session);
    EXPECT_EQ(flood.Acknowledgements(), DeviceRequest::MaxMessageFrames - 1);
}
