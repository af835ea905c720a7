#pragma once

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
    TaskThread();
    ~TaskThread() override;

    static TaskThread* GetDeviceThread();
    static TaskThread* GetFileThread();

    void Post(void (*function)(void*), void* argument);

    int run() override;

private:
    std::deque<TaskItem> queue;
    std::mutex lock;
};
