#pragma once

#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <atomic>
#include <functional>

#include "app/shell/TaskThread.h"

// Driving the program's pages in a benchmark: the event loop runs as in the program while the
// benchmark waits.
namespace Bench {

// Runs the event loop until `done` holds; false when `seconds` passed first.
inline bool WaitFor(const std::function<bool()>& done, int seconds)
{
    QEventLoop loop;
    QTimer check;
    QDeadlineTimer deadline(seconds * 1000);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done() || deadline.hasExpired())
            loop.quit();
    });
    check.start(1);
    if (!done())
        loop.exec();
    return done();
}

// Waits until the tasks posted to `thread` so far have run; false after ten minutes.
inline bool Drain(TaskThread* thread)
{
    std::atomic<bool> drained{false};
    thread->Post([](void* flag) { static_cast<std::atomic<bool>*>(flag)->store(true); }, &drained);
    return WaitFor([&] { return drained.load(); }, 600);
}

// Counts the calls handed to an object through its thread's event queue: on the application
// object, the tasks' hand-backs that wait for the UI thread; on the progress strip, its updates.
class CallCounter : public QObject {
public:
    explicit CallCounter(QObject* watched) { watched->installEventFilter(this); }
    int calls = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MetaCall)
            ++calls;
        return false;
    }
};

} // namespace Bench
