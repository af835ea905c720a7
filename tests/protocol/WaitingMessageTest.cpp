// What the start-up takes from the read pipe: the one message the telephone still had waiting.
#include "protocol/WaitingMessage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "harness/PhoneScript.h"
#include "tests/protocol/ExchangeFixture.h"

using namespace std::chrono_literals;

namespace {

// Long enough for no acknowledgement to be missed, short enough to keep the suite quick.
constexpr auto Quiet = 300ms;

std::string Received()
{
    return Data::DeviceRequest(0).Receive();
}

} // namespace

TEST_F(Exchange, DropTakesTheWaitingMessageOfSeveralFramesAndLeavesTheNextOne)
{
    const std::vector<std::string> stale = Frames(std::string(4000, 's'));
    ASSERT_EQ(stale.size(), 3u);
    std::atomic<std::size_t> sent{1};
    // Every acknowledgement brings the next frame of the stale message; a fresh message follows it.
    phone.SetResponder([&](const std::string& frame) -> std::vector<std::string> {
        if (frame != Frame("{"))
            return {};
        const std::size_t next = sent++;
        if (next + 1 < stale.size())
            return {stale[next]};
        return {stale[next], Frame("fresh")};
    });
    ASSERT_TRUE(phone.SendFrame(stale[0]));

    Data::DropWaitingMessage();
    EXPECT_EQ(sent.load(), stale.size()) << "every frame announcing more is acknowledged";
    EXPECT_EQ(Received(), "fresh");
}

TEST_F(Exchange, DropTakesOneWaitingFrameAndNothingThatComesAfterIt)
{
    ASSERT_TRUE(phone.SendFrame(Frame("stale")));
    ASSERT_TRUE(phone.SendFrame(Frame("next")));
    Data::DropWaitingMessage();
    EXPECT_FALSE(phone.ReadFrame(Quiet)) << "a last frame is not acknowledged";
    EXPECT_EQ(Received(), "next");

    // With nothing waiting it takes nothing: a reply that comes later is there for its reader.
    Data::DropWaitingMessage();
    ASSERT_TRUE(phone.SendFrame(Frame("later")));
    EXPECT_EQ(Received(), "later");
    EXPECT_FALSE(phone.ReadFrame(Quiet));
}
