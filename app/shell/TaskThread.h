#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "util/Thread.h"

// One queued task: a plain function and the argument it is handed unchanged.
struct TaskItem {
    void (*function)(void*) = nullptr;
    void* argument = nullptr;
};

// A long-lived worker that runs queued tasks one at a time, in posting order. Two exist: the
// device thread, the only thread that talks to the telephone, and the file thread, which
// loads page lists from the disk. Both are made on first use and run until the process ends.
class TaskThread : public Util::Thread {
public:
    // How long an idle worker sleeps before it looks at its queue again; a post wakes it sooner.
    static constexpr std::chrono::milliseconds kIdleWait{500};

    explicit TaskThread(std::chrono::milliseconds idleWait = kIdleWait);
    ~TaskThread() override;

    static TaskThread* GetDeviceThread();
    static TaskThread* GetFileThread();

    void Post(void (*function)(void*), void* argument);

    // The end of the main window: drops the tasks still queued on both workers and waits, at
    // most `limit`, for the tasks they are running to end, taking the UI thread's share of
    // their hand-backs meanwhile. True when both are idle. UI thread only.
    static bool FinishUp(std::chrono::milliseconds limit);

    int run() override;

private:
    bool IsIdle();

    const std::chrono::milliseconds idleWait;
    std::deque<TaskItem> queue;
    bool running = false;
    std::mutex lock;
    std::condition_variable posted;
};
