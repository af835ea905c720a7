#include "protocol/Timeout.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/support/Wait.h"

using namespace std::chrono_literals;
using TestSupport::WaitUntil;

namespace {

// Owns a started Timeout thread and ends it through stop(), which also deletes it.
struct RunningTimeout {
    explicit RunningTimeout(int limit) : timeout(new Timeout(limit)) { timeout->start(); }
    ~RunningTimeout() { timeout->stop(); }
    Timeout* operator->() const { return timeout; }
    Timeout* timeout;
};

} // namespace

TEST(Timeout, ReportsAfterTheLimitAndStopTimeStartsAgainFromZero)
{
    RunningTimeout timeout(2);
    for (int round = 0; round < 2; ++round) {
        const auto started = std::chrono::steady_clock::now();
        timeout->StartTime();
        ASSERT_TRUE(WaitUntil([&] { return timeout->IsTimeout(); }, 10s));
        // The tick already under way when StartTime comes may count as the first second.
        EXPECT_GE(std::chrono::steady_clock::now() - started, 1s);
        timeout->StopTime();
        EXPECT_FALSE(timeout->IsTimeout());
    }
}

TEST(Timeout, ResetClearsTheFlagButKeepsCounting)
{
    RunningTimeout timeout(1);
    timeout->StartTime();
    ASSERT_TRUE(WaitUntil([&] { return timeout->IsTimeout(); }, 10s));
    timeout->Reset();
    EXPECT_FALSE(timeout->IsTimeout());
    EXPECT_TRUE(WaitUntil([&] { return timeout->IsTimeout(); }, 10s));
}

TEST(Timeout, NeverTimesOutWithoutStartTime)
{
    RunningTimeout timeout(1);
    // Absence can only be shown over a span: twice the limit and the idle poll.
    EXPECT_FALSE(WaitUntil([&] { return timeout->IsTimeout(); }, 2500ms));
}
