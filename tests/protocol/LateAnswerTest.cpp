// Answers that come late, cut short or refused: each exchange takes its own answer or fails, and
// no late answer ever shifts the exchanges after it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "harness/Files.h"
#include "harness/PhoneScript.h"
#include "protocol/Contact.h"
#include "protocol/ProtocolConstants.h"
#include "protocol/Requests.h"
#include "tests/protocol/ExchangeFixture.h"
#include "tests/protocol/TextHelpers.h"
#include "util/StringOp.h"

using namespace std::chrono_literals;

namespace {

std::string CountReply(long long session)
{
    return "{\"session\" : " + std::to_string(session) +
        ", \"return_code\" : 0, \"data\" : {\"count\" : " + std::to_string(session % 1000) + "}}";
}

std::string RecordingOf(const std::string& request)
{
    json::Object object;
    json::Reader::Read(object, request);
    return "OggS recording of " + object["data"]["name"].As<json::String>().Value();
}

bool IsDownload(const std::string& request)
{
    return request.find("\"id\" : 1,") != std::string::npos;
}

// A telephone that answers every request in the order received, and every request with one
// message: a recording for a download, else a count that names the session. The first `held`
// requests find it stalled; the one after them finds it going again, and it answers them all.
class OrderlyTelephone {
public:
    OrderlyTelephone(Harness::ScriptedPeer& phone, int held) : state(std::make_shared<State>())
    {
        state->held = held;
        phone.SetResponder([state = state](const std::string& frame) { return state->Answer(frame); });
    }

private:
    struct State {
        std::vector<std::string> Answer(const std::string& frame)
        {
            const auto packet = Data::USBPacket::Parse(frame);
            std::lock_guard guard(mutex);
            if (!packet || (!packet->follow && packet->payload == "{"))
                return {};
            message += packet->payload;
            if (packet->follow)
                return {Frame("{")};
            waiting.push_back(std::move(message));
            message.clear();
            if (static_cast<int>(waiting.size()) <= held)
                return {};
            held = 0;
            std::vector<std::string> frames;
            for (const std::string& request : waiting) {
                const std::vector<std::string> answer =
                    IsDownload(request) ? Frames(RecordingOf(request)) : Frames(CountReply(SessionOf(request)));
                frames.insert(frames.end(), answer.begin(), answer.end());
            }
            waiting.clear();
            return frames;
        }

        std::mutex mutex;
        std::string message;
        std::vector<std::string> waiting;
        int held = 0;
    };

    std::shared_ptr<State> state;
};

class LateAnswer : public Exchange {
protected:
    void SetUp() override
    {
        Exchange::SetUp();
        std::filesystem::create_directories(Log().parent_path());
    }

    std::filesystem::path Log() const { return env.Documents() / "Quorrel" / "vexlo_log.log"; }

    json::Object Count(long long& session)
    {
        Data::GetCount request(Data::ResourceType::ContactCards);
        session = request.session;
        auto exchange = Start(request);
        return Finish(exchange);
    }

    // A recording download as the call-record page makes it; the result and the bytes taken.
    std::pair<json::Object, std::string> Download(const std::wstring& name)
    {
        Data::QuerySound sound(Data::QuerySound::SoundFile);
        sound.name = name;
        std::string bytes;
        auto exchange = std::async(std::launch::async, [&] { return sound.Transfer(bytes); });
        json::Object result = Finish(exchange);
        return {result, bytes};
    }
};

} // namespace

TEST_F(LateAnswer, IsDroppedAndEveryLaterExchangeGetsItsOwn)
{
    // The first request is answered only after its resend: the answer to the resend comes late.
    OrderlyTelephone telephone(phone, 1);
    long long first = 0;
    const json::Object late = Count(first);
    ASSERT_FALSE(IsErrorObject(late));
    EXPECT_EQ(late["session"].As<json::Number>().Value(), first);

    for (int i = 0; i < 4; ++i) {
        long long session = 0;
        const json::Object reply = Count(session);
        ASSERT_FALSE(IsErrorObject(reply)) << i;
        EXPECT_EQ(reply["data"]["count"].As<json::Number>().Value(), session % 1000) << i;
    }
    const std::string stale = "session:" + std::to_string(first) + " awaited:" + std::to_string(first + 1);
    const std::string log = Harness::ReadFile(Log());
    EXPECT_NE(log.find(stale + ":--stale answer--"), std::string::npos) << log;
    EXPECT_EQ(log.find("--stale answer--"), log.rfind("--stale answer--")) << "one line";
}

// What the telephone said late of a request given up on is kept for the task that sent it, not
// what a telephone attached later may say.
TEST_F(LateAnswer, IsKeptForTheRequestItAnswers)
{
    // Stalled through the first request and its resend, the telephone answers all three at the next.
    OrderlyTelephone telephone(phone, 2);
    long long first = 0;
    EXPECT_TRUE(IsErrorObject(Count(first)));
    long long second = 0;
    ASSERT_FALSE(IsErrorObject(Count(second)));

    const std::optional<json::Object> late = Data::DeviceRequest::LateAnswer(static_cast<int>(first));
    ASSERT_TRUE(late.has_value());
    EXPECT_EQ((*late)["session"].As<json::Number>().Value(), first);
    EXPECT_EQ((*late)["return_code"].As<json::Number>().Value(), 0);
    EXPECT_EQ(late->Find("data"), late->End()) << "a late window is not kept";
    EXPECT_FALSE(Data::DeviceRequest::LateAnswer(static_cast<int>(second))) << "answered in its own exchange";

    phone.Unplug();
    ASSERT_FALSE(UsbPort::DeviceChange());
    phone.Plug();
    ASSERT_TRUE(UsbPort::DeviceChange());
    ASSERT_TRUE(phone.WaitForConnections(2));
    EXPECT_FALSE(Data::DeviceRequest::LateAnswer(static_cast<int>(first)));
}

// An answer that comes after its exchange gave up, with nothing asked after it, is waited for as
// long as the caller gives it, and the wait ends as soon as it is there.
TEST_F(LateAnswer, IsAwaitedWithinTheTimeGiven)
{
    Data::Destroy destroy(Data::ResourceType::Ringtones);
    destroy.name = L"a.wav";
    auto exchange = Start(destroy);
    ASSERT_TRUE(phone.ReadFrame());
    ASSERT_TRUE(phone.ReadFrame()) << "sent once more";
    EXPECT_TRUE(IsErrorObject(Finish(exchange)));

    // Nothing comes: the wait ends at its deadline, after at most the read under way.
    const auto start = std::chrono::steady_clock::now();
    Data::DeviceRequest::AwaitLateAnswer(destroy.session, start + 100ms);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 6s);
    EXPECT_FALSE(Data::DeviceRequest::LateAnswer(destroy.session));

    auto waiting = std::async(std::launch::async, [&destroy] {
        Data::DeviceRequest::AwaitLateAnswer(destroy.session, std::chrono::steady_clock::now() + 60s);
    });
    ASSERT_TRUE(phone.SendFrame(Frame("{\"session\" : " + Session(destroy) + ", \"return_code\" : 0}")));
    ASSERT_EQ(waiting.wait_for(30s), std::future_status::ready);
    const std::optional<json::Object> late = Data::DeviceRequest::LateAnswer(destroy.session);
    ASSERT_TRUE(late.has_value());
    EXPECT_EQ((*late)["return_code"].As<json::Number>().Value(), 0);
}

// A telephone stalled through a download and its resend answers both when it goes on: those
// recordings are not taken for the next request's, whether that is another download or not.
TEST_F(LateAnswer, RecordingIsNotTakenForTheNextDownload)
{
    OrderlyTelephone telephone(phone, 2);
    const auto [failed, nothing] = Download(L"/rec/2015-03/first.mp3");
    EXPECT_TRUE(IsErrorObject(failed)) << "no answer is no success";
    EXPECT_EQ(nothing, "");

    for (const char* name : {"second.mp3", "third.mp3"}) {
        const auto [result, bytes] = Download(L"/rec/2015-03/" + Util::Text::StringOp::FromUTF8(name));
        EXPECT_TRUE(result.Empty()) << name;
        EXPECT_EQ(bytes, std::string("OggS recording of /rec/2015-03/") + name);
    }
}

TEST_F(LateAnswer, RecordingIsNotTakenForTheNextJsonAnswer)
{
    OrderlyTelephone telephone(phone, 2);
    EXPECT_TRUE(IsErrorObject(Download(L"/rec/2015-03/first.mp3").first));

    long long session = 0;
    const json::Object reply = Count(session);
    ASSERT_FALSE(IsErrorObject(reply));
    EXPECT_EQ(reply["data"]["count"].As<json::Number>().Value(), session % 1000);
    EXPECT_EQ(Download(L"/rec/2015-03/second.mp3").second, "OggS recording of /rec/2015-03/second.mp3");
    const std::string late = "bytes:" + std::to_string(std::string("OggS recording of /rec/2015-03/first.mp3").size());
    EXPECT_NE(Harness::ReadFile(Log()).find(late + " awaited:" + std::to_string(session)), std::string::npos);
}

// What one telephone still owed is gone with it: a telephone attached after it is asked for a
// recording at once, with no request before it to settle the link.
TEST_F(LateAnswer, ANewTelephoneOwesNothing)
{
    OrderlyTelephone first(phone, 1);
    long long session = 0;
    ASSERT_FALSE(IsErrorObject(Count(session))) << "answered, one answer still owed";
    phone.Unplug();
    ASSERT_FALSE(UsbPort::DeviceChange());
    phone.Plug();
    ASSERT_TRUE(UsbPort::DeviceChange());
    ASSERT_TRUE(phone.WaitForConnections(2));

    PhoneScript next(phone, [](const std::string& request) {
        return IsDownload(request) ? Frames(RecordingOf(request)) : Frames(CountReply(SessionOf(request)));
    });
    const auto [result, bytes] = Download(L"/rec/2015-03/a.mp3");
    EXPECT_TRUE(result.Empty());
    EXPECT_EQ(bytes, "OggS recording of /rec/2015-03/a.mp3");
    EXPECT_EQ(next.Requests(), 1);
}

TEST_F(LateAnswer, IsNeverTakenForTheGoAheadOfALongRequest)
{
    Data::SyncContact sync(false);
    for (int i = 0; i < 40; ++i)
        sync.AppendCard({L"卡" + std::to_wstring(i), L"K", L"1380000" + std::to_wstring(1000 + i), L"1"});
    ASSERT_GT(TextOf(sync).size(), Data::USBPacket::MaxPayloadLength);
    int frames = 0;
    phone.SetResponder([&](const std::string& bytes) -> std::vector<std::string> {
        const auto packet = Data::USBPacket::Parse(bytes);
        if (!packet)
            return {};
        ++frames;
        if (frames == 1)
            return {Frame(CountReply(sync.session - 1)), Frame("{")};
        if (packet->follow)
            return {Frame("{")};
        return {Frame("{\"session\" : " + std::to_string(sync.session) + ", \"return_code\" : 0}")};
    });
    auto exchange = Start(sync);
    const json::Object reply = Finish(exchange);
    ASSERT_FALSE(IsErrorObject(reply));
    EXPECT_EQ(reply["return_code"].As<json::Number>().Value(), 0);
}

namespace {

struct DownloadCase {
    const char* name;
    std::vector<std::string> (*frames)(long long session);
    // Expected: the result's "return_code" (-1: the error object, 0: the empty success result)
    // and the bytes handed over.
    int code;
    const char* bytes;
};

void PrintTo(const DownloadCase& c, std::ostream* out)
{
    *out << c.name;
}

const DownloadCase DownloadCases[] = {
    {"whole_file",
     [](long long) {
         return std::vector<std::string>{Frame("OggS1", true), Frame("23")};
     },
     0, "OggS123"},
    {"cut_after_two_frames",
     [](long long) {
         return std::vector<std::string>{Frame("OggS1", true), Frame("23", true)};
     },
     -1, ""},
    {"refused",
     [](long long s) {
         return Frames("{\"session\" : " + std::to_string(s) + ", \"return_code\" : 2, \"return_message\" : \"no\"}");
     },
     2, ""},
    {"stale_answer_first",
     [](long long s) {
         std::vector<std::string> frames = Frames(CountReply(s - 1));
         frames.push_back(Frame("OggS1", true));
         frames.push_back(Frame("23"));
         return frames;
     },
     0, "OggS123"},
    {"answer_of_a_later_session",
     [](long long s) { return Frames("{\"session\" : " + std::to_string(s + 1) + ", \"return_code\" : 0}"); }, -1, ""},
};

class RecordingDownload : public Exchange, public ::testing::WithParamInterface<DownloadCase> {};

} // namespace

TEST_P(RecordingDownload, TakesOnlyAWholeFile)
{
    const DownloadCase& c = GetParam();
    Data::QuerySound sound(Data::QuerySound::SoundFile);
    sound.name = L"/rec/2015-03/a.mp3";
    phone.SetResponder([&](const std::string& bytes) {
        const auto packet = Data::USBPacket::Parse(bytes);
        return packet && packet->payload != "{" ? c.frames(sound.session) : std::vector<std::string>{};
    });
    std::string raw = "kept:";
    auto exchange = std::async(std::launch::async, [&] { return sound.Transfer(raw); });
    const json::Object result = Finish(exchange);
    EXPECT_EQ(raw, std::string("kept:") + c.bytes);
    if (c.code < 0)
        EXPECT_TRUE(IsErrorObject(result));
    else if (c.code == 0)
        EXPECT_TRUE(result.Empty());
    else
        EXPECT_EQ(result["return_code"].As<json::Number>().Value(), c.code);
}

INSTANTIATE_TEST_SUITE_P(Telephone, RecordingDownload, ::testing::ValuesIn(DownloadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Exchange, DeadTelephoneIsNotAskedAgain)
{
    Data::GetCount request(Data::ResourceType::ContactCards);
    auto exchange = Start(request);
    ASSERT_TRUE(phone.ReadFrame());
    phone.Die();
    const auto died = std::chrono::steady_clock::now();
    EXPECT_TRUE(IsErrorObject(Finish(exchange)));
    // Ten write attempts of the resend alone would take five seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - died, 4s);
}
