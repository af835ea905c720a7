#include "app/shell/UiThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <atomic>
#include <exception>
#include <mutex>

namespace UiThread {
namespace {

std::atomic<bool> s_open{true};

struct KeptChanges {
    std::function<bool()> waiting;
    std::function<void()> apply;
};

std::mutex s_keptLock;
std::vector<KeptChanges> s_kept;

std::vector<KeptChanges> AllKept()
{
    std::lock_guard guard(s_keptLock);
    return s_kept;
}

// UI thread.
void ShowKept()
{
    for (const KeptChanges& kept : AllKept())
        kept.apply();
}

} // namespace

bool IsUiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

bool IsOpen()
{
    return s_open;
}

void Run(const std::function<void()>& work)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || !s_open)
        return;
    if (QThread::currentThread() == app->thread()) {
        ShowKept();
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
                ShowKept();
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

void KeepChanges(std::function<bool()> waiting, std::function<void()> apply)
{
    std::lock_guard guard(s_keptLock);
    s_kept.push_back(KeptChanges{std::move(waiting), std::move(apply)});
}

void Settle()
{
    for (const KeptChanges& kept : AllKept()) {
        if (kept.waiting()) {
            Run([] {});
            return;
        }
    }
}

} // namespace UiThread
