#include "app/shell/TaskThread.h"

#include <chrono>
#include <cxxabi.h>
#include <optional>
#include <thread>

namespace {

TaskThread* s_deviceThread = nullptr;
TaskThread* s_fileThread = nullptr;

// How long an idle worker waits before it looks at its queue again.
constexpr std::chrono::milliseconds kIdlePoll{500};

TaskThread* startOnce(TaskThread*& slot)
{
    if (!slot) {
        slot = new TaskThread;
        slot->start();
    }
    return slot;
}

} // namespace

TaskThread::TaskThread() = default;

TaskThread::~TaskThread() = default;

TaskThread* TaskThread::GetDeviceThread()
{
    return startOnce(s_deviceThread);
}

TaskThread* TaskThread::GetFileThread()
{
    return startOnce(s_fileThread);
}

void TaskThread::Post(void (*function)(void*), void* argument)
{
    std::lock_guard guard(lock);
    queue.push_back(TaskItem{function, argument});
}

int TaskThread::run()
{
    for (;;) {
        std::optional<TaskItem> item;
        {
            std::lock_guard guard(lock);
            if (!queue.empty()) {
                item = queue.front();
                queue.pop_front();
            }
        }
        if (item && item->function) {
            // A failing task ends there; the worker goes on with the next one.
            try {
                item->function(item->argument);
            } catch (abi::__forced_unwind&) {
                throw; // a stopped worker must finish unwinding, or the process aborts
            } catch (...) {
            }
            continue;
        }
        std::this_thread::sleep_for(kIdlePoll);
    }
}
