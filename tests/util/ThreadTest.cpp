/*
 * Tests Util::Thread through subclasses that count their own destruction. It checks the states
 * Created, Running and Finished, and that stop() deletes the object whether it was never started,
 * has finished, or is still running. Probe marks ran and either returns at once or loops until it
 * is stopped. SelfStopper calls stop() from inside run() and records whether run() had unwound
 * before its destructor ran. The tests allocate with new and never delete, since the destroyed
 * counts show that stop() deletes.
 */
#include "util/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "tests/support/Wait.h"

namespace {

class Probe : public Util::Thread {
public:
    explicit Probe(std::atomic<int>* destroyed, bool block = false) : destroyed_(destroyed), block_(block) {}
    ~Probe() override { ++*destroyed_; }
    int run() override
    {
        ran = true;
        // While block_ is true the loop has no exit of its own, so only stop() ends this thread.
        while (block_)
            std::this_thread::sleep_for(std::chrono::milliseconds(1)); // a cancellation point
        return 42;
    }
    std::atomic<bool> ran{false};

private:
    std::atomic<int>* destroyed_;
    bool block_;
};

TEST(Thread, LifeStages)
{
    std::atomic<int> destroyed{0};
    auto* quick = new Probe(&destroyed);
    EXPECT_EQ(quick->state(), Util::Thread::Created);
    EXPECT_EQ(quick->handle(), nullptr);
    quick->start();
    EXPECT_NE(quick->id(), 0);
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return quick->state() == Util::Thread::Finished; }));
    EXPECT_TRUE(quick->ran);
    // Stopping a finished thread deletes the object, as the count shows.
    quick->stop();
    EXPECT_EQ(destroyed, 1);

    (new Probe(&destroyed))->stop(); // never started: only deleted
    EXPECT_EQ(destroyed, 2);

    auto* looping = new Probe(&destroyed, true);
    looping->start();
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return looping->state() == Util::Thread::Running; }));
    // Stop ends the thread still looping in run() and then deletes the object.
    looping->stop();
    EXPECT_EQ(destroyed, 3);
}

// Stops its own thread from inside run().
class SelfStopper : public Util::Thread {
public:
    SelfStopper(std::atomic<int>* destroyed, std::atomic<bool>* unwoundFirst)
        : destroyed_(destroyed), unwoundFirst_(unwoundFirst)
    {}
    ~SelfStopper() override
    {
        *unwoundFirst_ = runUnwound_.load();
        ++*destroyed_;
    }
    int run() override
    {
        // The guard's destructor sets the flag when run() leaves its scope.
        struct MarkUnwound {
            std::atomic<bool>& flag;
            ~MarkUnwound() { flag = true; }
        } mark{runUnwound_};
        stop();
        return 0;
    }

private:
    std::atomic<int>* destroyed_;
    std::atomic<bool>* unwoundFirst_;
    std::atomic<bool> runUnwound_{false};
};

TEST(Thread, StopFromItsOwnThreadEndsItBeforeDeleting)
{
    std::atomic<int> destroyed{0};
    std::atomic<bool> unwoundFirst{false};
    (new SelfStopper(&destroyed, &unwoundFirst))->start();
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return destroyed == 1; }));
    // The object goes only once run() has ended, so its routine never writes to freed memory.
    EXPECT_TRUE(unwoundFirst);
}

} // namespace
