#include "app/shell/TaskThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// What the tasks of one test record, and a bounded wait for them.
struct Journal {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<int> entries;
    Clock::time_point firstAt;

    void Add(int entry)
    {
        std::lock_guard guard(lock);
        if (entries.empty())
            firstAt = Clock::now();
        entries.push_back(entry);
        changed.notify_all();
    }

    bool WaitForCount(std::size_t count)
    {
        std::unique_lock guard(lock);
        return changed.wait_for(guard, std::chrono::seconds(10), [&] { return entries.size() >= count; });
    }
};

struct Step {
    Journal* journal;
    int value;
    bool throwAfter = false;
    std::chrono::milliseconds work{0};
};

void RunStep(void* argument)
{
    auto* step = static_cast<Step*>(argument);
    std::this_thread::sleep_for(step->work);
    step->journal->Add(step->value);
    if (step->throwAfter)
        throw std::runtime_error("task failed");
}

void ThrowInt(void*)
{
    throw 7;
}

// Reports that it runs, then blocks in a cancellation point far longer than any test.
void ReportThenBlock(void* argument)
{
    static_cast<Journal*>(argument)->Add(1);
    std::this_thread::sleep_for(std::chrono::minutes(10));
}

TaskThread* StartedThread()
{
    // Made with new and never stopped, as the program's own task threads.
    auto* thread = new TaskThread;
    thread->start();
    return thread;
}

} // namespace

TEST(TaskThreadTest, RunsTasksOneAtATimeInPostingOrder)
{
    TaskThread* thread = StartedThread();
    Journal journal;
    // The first task takes a while, so the second would overtake it if they ran side by side.
    Step slow{&journal, 1, false, std::chrono::milliseconds(200)};
    Step quick{&journal, 2};
    Step third{&journal, 3};
    thread->Post(&RunStep, &slow);
    thread->Post(&RunStep, &quick);
    thread->Post(&RunStep, &third);
    ASSERT_TRUE(journal.WaitForCount(3));
    EXPECT_EQ(journal.entries, (std::vector<int>{1, 2, 3}));
}

TEST(TaskThreadTest, TaskThatThrowsDoesNotStopTheWorker)
{
    TaskThread* thread = StartedThread();
    Journal journal;
    Step failing{&journal, 1, true};
    Step next{&journal, 2};
    thread->Post(&RunStep, &failing);
    thread->Post(&ThrowInt, nullptr);
    thread->Post(nullptr, nullptr);
    thread->Post(&RunStep, &next);
    ASSERT_TRUE(journal.WaitForCount(2));
    EXPECT_EQ(journal.entries, (std::vector<int>{1, 2}));
}

TEST(TaskThreadTest, IdleWorkerStartsAPostedTaskWithinAboutHalfASecond)
{
    TaskThread* thread = StartedThread();
    Journal journal;
    // Once running, the worker finds its queue empty and goes idle.
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
    while (thread->state() != Util::Thread::Running && Clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_EQ(thread->state(), Util::Thread::Running);
    Step step{&journal, 1};
    const Clock::time_point posted = Clock::now();
    thread->Post(&RunStep, &step);
    ASSERT_TRUE(journal.WaitForCount(1));
    // It polls every 500 ms; the bound leaves room for a loaded machine.
    EXPECT_LT(journal.firstAt - posted, std::chrono::seconds(2));
}

TEST(TaskThreadTest, PostingWakesAnIdleWorker)
{
    // Idle, the worker would look at its queue again only long after the test: a posted task
    // starts because the post wakes it.
    auto* thread = new TaskThread(std::chrono::hours(1));
    thread->start();
    Journal journal;
    Step first{&journal, 1};
    thread->Post(&RunStep, &first);
    ASSERT_TRUE(journal.WaitForCount(1));
    // Once it ran, the worker finds its queue empty again and waits.
    Step second{&journal, 2};
    thread->Post(&RunStep, &second);
    ASSERT_TRUE(journal.WaitForCount(2));
    EXPECT_EQ(journal.entries, (std::vector<int>{1, 2}));
}

TEST(TaskThreadTest, StoppingAWorkerInTheMiddleOfATaskEndsItWithoutAborting)
{
    auto* thread = new TaskThread;
    thread->start();
    Journal journal;
    thread->Post(&ReportThenBlock, &journal);
    ASSERT_TRUE(journal.WaitForCount(1));
    // Cancels the blocked task and joins the worker; the catch-all must let the unwinding pass.
    thread->stop();
}

TEST(TaskThreadTest, AccessorsMakeOneRunningThreadEach)
{
    TaskThread* device = TaskThread::GetDeviceThread();
    EXPECT_EQ(device, TaskThread::GetDeviceThread());
    TaskThread* file = TaskThread::GetFileThread();
    EXPECT_EQ(file, TaskThread::GetFileThread());
    EXPECT_NE(device, file);
    Journal journal;
    Step step{&journal, 5};
    file->Post(&RunStep, &step);
    ASSERT_TRUE(journal.WaitForCount(1));
}
