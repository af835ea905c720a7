/*
 * Tests the request/reply exchange over a plugged-in telephone, with the test thread playing the
 * telephone. Each test starts an exchange through the fixture's Start, then reads and sends raw
 * frames through the scripted peer, or lets a PhoneScript answer each request. It checks how long
 * requests and replies are split into frames and acknowledged, how empty, silent or wrong-session
 * replies lead to one resend or the error object, and how a recording comes back as raw bytes.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "harness/PhoneScript.h"
#include "protocol/Contact.h"
#include "protocol/ProtocolConstants.h"
#include "protocol/Requests.h"
#include "protocol/USBPacket.h"
#include "tests/protocol/ExchangeFixture.h"
#include "tests/protocol/TextHelpers.h"

using namespace std::chrono_literals;
using Data::USBPacket;

namespace {

// Long enough for no acknowledgement to be missed, short enough to keep the suite quick.
constexpr auto Quiet = 300ms;

// Echoes the request's own session with return code 0; without `data` the reply carries a count of
// 7, which the first test checks.
std::string ReplyTo(const Data::DeviceRequest& request, const std::string& data = "{\"count\" : 7}")
{
    return "{\"session\" : " + std::to_string(request.session) + ", \"return_code\" : 0, \"data\" : " + data + "}";
}

// A contact-book upload whose JSON text has exactly `size` bytes.
Data::SyncContact RequestOfSize(std::size_t size)
{
    Data::SyncContact request(false);
    request.AppendCard(Data::CardInfo{});
    const std::size_t bare = TextOf(request).size();
    request.cards.front().name.assign(size - bare, L'n');
    return request;
}

std::unique_ptr<USBPacket> ParseFrame(const std::optional<std::string>& frame)
{
    // An empty optional, where no frame came in time, becomes nullptr, so ASSERT_TRUE on the
    // result covers both a missing and an unparsable frame.
    return frame ? USBPacket::Parse(*frame) : nullptr;
}

} // namespace

TEST_F(Exchange, OneFrameGoesOutWithoutWaiting)
{
    Data::GetCount request(Data::ResourceType::ContactCards);
    auto exchange = Start(request);

    // A request that fits one frame goes out at once, with `follow` cleared and a payload equal to
    // the whole request text.
    const auto sent = ParseFrame(phone.ReadFrame());
    ASSERT_TRUE(sent);
    EXPECT_FALSE(sent->follow);
    EXPECT_EQ(sent->payload, TextOf(request));
    EXPECT_TRUE(sent->Check());

    ASSERT_TRUE(phone.SendFrame(Frame(ReplyTo(request))));
    json::Object reply = Finish(exchange);
    EXPECT_EQ(reply["data"]["count"].As<json::Number>().Value(), 7);
    EXPECT_EQ(reply["session"].As<json::Number>().Value(), request.session);
    // The wait is only `Quiet` long, so a late acknowledgement would pass unseen.
    EXPECT_FALSE(phone.ReadFrame(Quiet)) << "a last frame is not acknowledged";
}

TEST_F(Exchange, LongRequestWaitsForAcknowledgementBeforeEachLaterFrame)
{
    // 1948 bytes: a full frame and then an empty one; 1949 and 3895: two frames.
    for (std::size_t size : {std::size_t{1948}, std::size_t{1949}, std::size_t{3895}}) {
        SCOPED_TRACE(size);
        // Each size gets a fresh request and exchange; SCOPED_TRACE names the failing size.
        Data::SyncContact request = RequestOfSize(size);
        const std::string text = TextOf(request);
        ASSERT_EQ(text.size(), size);
        auto exchange = Start(request);

        const auto first = ParseFrame(phone.ReadFrame());
        ASSERT_TRUE(first);
        EXPECT_TRUE(first->follow);
        EXPECT_EQ(first->payload.size(), USBPacket::MaxPayloadLength);
        // Until the telephone acknowledges the first frame, the exchange must hold back the
        // second.
        EXPECT_FALSE(phone.ReadFrame(Quiet)) << "sent on before the acknowledgement";

        // A one-frame "{" with no follow flag is the acknowledgement the telephone sends.
        ASSERT_TRUE(phone.SendFrame(Frame("{")));
        const auto rawSecond = phone.ReadFrame();
        const auto second = ParseFrame(rawSecond);
        ASSERT_TRUE(second);
        EXPECT_FALSE(second->follow);
        EXPECT_EQ(first->payload + second->payload, text);
        if (size == 1948) {
            // With 1948 bytes the second frame carries no payload, so the whole frame is expected
            // to be 15 bytes.
            EXPECT_EQ(rawSecond->size(), 15u);
        }

        ASSERT_TRUE(phone.SendFrame(Frame(ReplyTo(request))));
        EXPECT_FALSE(IsErrorObject(Finish(exchange)));
    }
}

TEST_F(Exchange, ReplyInThreeFramesIsAcknowledgedTwice)
{
    Data::GetCount request(Data::ResourceType::GroupDirectory);
    auto exchange = Start(request);
    ASSERT_TRUE(phone.ReadFrame());

    const std::string padding(4500, 'p');
    const auto frames = Frames(ReplyTo(request, "{\"pad\" : \"" + padding + "\"}"));
    ASSERT_EQ(frames.size(), 3u);
    // The exact bytes of the exchange's acknowledgement frame, compared whole after each frame
    // that announces more.
    const std::string acknowledgement = "B0001E00000{\xFF\xFB\xD3\x96";
    ASSERT_TRUE(phone.SendFrame(frames[0]));
    EXPECT_EQ(phone.ReadFrame(), acknowledgement);
    ASSERT_TRUE(phone.SendFrame(frames[1]));
    EXPECT_EQ(phone.ReadFrame(), acknowledgement);
    ASSERT_TRUE(phone.SendFrame(frames[2]));

    json::Object reply = Finish(exchange);
    EXPECT_EQ(reply["data"]["pad"].As<json::String>().Value(), padding);
    EXPECT_FALSE(phone.ReadFrame(Quiet));
}

TEST_F(Exchange, EmptyReplyMakesTheRequestGoOutOnceMore)
{
    Data::GetCount request(Data::ResourceType::ContactCards);
    auto exchange = Start(request);
    const auto first = phone.ReadFrame();
    ASSERT_TRUE(first);
    // An empty reply payload counts as no answer.
    ASSERT_TRUE(phone.SendFrame(Frame("")));

    // The resend is byte for byte the first frame, so it keeps the same session.
    EXPECT_EQ(phone.ReadFrame(), first) << "the same request, same session";
    ASSERT_TRUE(phone.SendFrame(Frame(ReplyTo(request))));
    EXPECT_FALSE(IsErrorObject(Finish(exchange)));
}

TEST_F(Exchange, SilentTelephoneGivesTheErrorObjectAfterOneResend)
{
    Data::GetCount request(Data::ResourceType::ContactCards);
    auto exchange = Start(request);
    const auto first = phone.ReadFrame();
    ASSERT_TRUE(first);
    // The resend comes within 10 s of silence; after it the exchange gives up rather than sending
    // a third time.
    EXPECT_EQ(phone.ReadFrame(10s), first);

    EXPECT_TRUE(IsErrorObject(Finish(exchange)));
    EXPECT_FALSE(phone.ReadFrame(Quiet));
}

TEST_F(Exchange, ReplyMustCarryTheRequestsSession)
{
    // An older session is a late answer to an earlier request: dropped, and the request sent
    // once more when nothing else comes.
    const struct {
        const char* name;
        std::string (*session)(int);
        bool accepted;
        int requests;
    } cases[] = {
        {"same", [](int s) { return std::to_string(s); }, true, 1},
        {"fraction truncated", [](int s) { return std::to_string(s) + ".7"; }, true, 1},
        {"next", [](int s) { return std::to_string(s + 1); }, false, 1},
        {"just below", [](int s) { return std::to_string(s - 1) + ".9"; }, false, 2},
        {"as a string", [](int s) { return "\"" + std::to_string(s) + "\""; }, false, 1},
        {"huge", [](int) { return std::string("1e300"); }, false, 1},
        {"null", [](int) { return std::string("null"); }, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Data::GetCount request(Data::ResourceType::ContactCards);
        // The script answers every request with a reply whose session is shaped by the case. "just
        // below" with session 41 sends 40.9, which truncates to 40, an older session. That answer
        // is dropped and the request sent again, so two requests.
        PhoneScript script(phone, [&](const std::string&) {
            return Frames("{\"return_code\" : 0, \"session\" : " + c.session(request.session) + "}");
        });
        auto exchange = Start(request);
        const json::Object reply = Finish(exchange);
        EXPECT_EQ(IsErrorObject(reply), !c.accepted);
        EXPECT_EQ(script.Requests(), c.requests);
    }

    Data::GetCount request(Data::ResourceType::ContactCards);
    // A reply with no session field at all is refused like a wrong one.
    PhoneScript script(phone, [](const std::string&) { return Frames("{\"return_code\" : 0}"); });
    auto exchange = Start(request);
    EXPECT_TRUE(IsErrorObject(Finish(exchange))) << "no session at all";
}

TEST_F(Exchange, RecordingFileComesBackAsRawBytes)
{
    std::string recording;
    for (int i = 0; i < 5000; ++i)
        recording += static_cast<char>(i * 7);
    PhoneScript script(phone, [&](const std::string& request) {
        // Only a request with a session that is not negative and the download id gets the 5000
        // bytes. Any other request gets nothing.
        return SessionOf(request) >= 0 && request.find("\"id\" : 1") != std::string::npos ? Frames(recording)
                                                                                          : std::vector<std::string>{};
    });

    Data::QuerySound sound(Data::QuerySound::SoundFile);
    sound.name = L"/rec/0000001/call.spx@1";
    // The "kept:" prefix shows the recording is appended to the caller's string, not written over
    // it.
    std::string raw = "kept:";
    auto exchange = std::async(std::launch::async, [&] { return sound.Transfer(raw); });
    EXPECT_TRUE(Finish(exchange).Empty());
    EXPECT_EQ(raw, "kept:" + recording);
    // Two acknowledgements mean the 5000 bytes came in three frames.
    EXPECT_EQ(script.Acknowledgements(), 2);

    // The next request is parsed again.
    Data::GetCount count(Data::ResourceType::ContactCards);
    // After a raw download the next exchange again reads its reply as JSON.
    PhoneScript parsed(phone, [&](const std::string&) { return Frames(ReplyTo(count)); });
    auto next = Start(count);
    EXPECT_FALSE(IsErrorObject(Finish(next)));
}

TEST(ExchangeWithoutTelephone, ClosedLinkGivesTheErrorObjectAtOnce)
{
    Harness::TempEnvironment env;
    // With no telephone plugged in, DeviceChange reports false and the link stays closed.
    ASSERT_FALSE(UsbPort::DeviceChange());
    Data::GetCount request(Data::ResourceType::ContactCards);
    const auto started = std::chrono::steady_clock::now();
    const json::Object reply = request.Transfer();
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(reply.Size(), 1u);
    EXPECT_TRUE(reply.Find("error") != reply.End());
    // No write attempts on a closed link: ten of them would take five seconds.
    EXPECT_LT(took, 4s);
}
