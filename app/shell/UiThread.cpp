#include "app/shell/UiThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <atomic>
#include <exception>

namespace UiThread {
namespace {
std::atomic<bool> s_open{true};
} // namespace

bool IsUiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void Run(const std::function<void()>& work)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || !s_open)
        return;
    if (QThread::currentThread() == app->thread()) {
        work();
        return;
    }
    // An exception of the work belongs to the task that handed it over: it is caught on the UI
    // thread, where it would end the program, and thrown again in the task.
    std::exception_ptr failure;
    QMetaObject::invokeMethod(
        app,
        [&work, &failure] {
            if (!s_open)
                return;
            try {
                work();
            } catch (...) {
                failure = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (failure)
        std::rethrow_exception(failure);
}

void SetOpen(bool open)
{
    s_open = open;
}

} // namespace UiThread
