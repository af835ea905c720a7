#include "app/shell/TaskThread.h"

#include <QCoreApplication>

#include <chrono>
#include <cxxabi.h>
#include <optional>
#include <thread>

#include "app/shell/UiThread.h"

namespace {

TaskThread* s_deviceThread = nullptr;
TaskThread* s_fileThread = nullptr;

TaskThread* startOnce(TaskThread*& slot)
{
    if (!slot) {
        slot = new TaskThread;
        slot->start();
    }
    return slot;
}

} // namespace

TaskThread::TaskThread(std::chrono::milliseconds idle) : idleWait(idle)
{}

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
    {
        std::lock_guard guard(lock);
        queue.push_back(TaskItem{function, argument});
    }
    posted.notify_one();
}

bool TaskThread::IsIdle()
{
    std::lock_guard guard(lock);
    return queue.empty() && !running;
}

bool TaskThread::FinishUp(std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool idle = true;
    for (TaskThread* thread : {s_deviceThread, s_fileThread}) {
        if (!thread)
            continue;
        {
            std::lock_guard guard(thread->lock);
            thread->queue.clear();
        }
        // A task may be waiting in a hand-back: the UI thread takes it (the closed hand-back
        // drops the work), so the task goes on to its end.
        while (!thread->IsIdle() && std::chrono::steady_clock::now() < deadline) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        idle = idle && thread->IsIdle();
    }
    return idle;
}

int TaskThread::run()
{
    for (;;) {
        std::optional<TaskItem> item;
        {
            std::lock_guard guard(lock);
            running = !queue.empty();
            if (running) {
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
            // What the task left for the windows shows before the next task starts.
            UiThread::Settle();
            continue;
        }
        std::unique_lock guard(lock);
        running = false;
        posted.wait_for(guard, idleWait, [this] { return !queue.empty(); });
    }
}
