#include "app/shell/UiThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <atomic>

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
    QMetaObject::invokeMethod(
        app,
        [&work] {
            if (s_open)
                work();
        },
        Qt::BlockingQueuedConnection);
}

void SetOpen(bool open)
{
    s_open = open;
}

} // namespace UiThread
