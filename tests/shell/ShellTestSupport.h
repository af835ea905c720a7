#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <chrono>
#include <functional>

#include "app/shell/TaskThread.h"
#include "tests/support/Wait.h"

namespace ShellTest {

// The one Qt application of a test process, on the offscreen platform.
inline QApplication& App()
{
    static int argc = 1;
    static char name[] = "shell-tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

// Processes events until `done` holds or the time is up; whether it holds.
inline bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout = TestSupport::kDefaultWait)
{
    return TestSupport::WaitUntil(done, timeout, [] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    });
}

// Lets a task thread finish what was posted to it so far while the windows still take their
// changes; whether it did in time.
inline bool DrainTaskThread(TaskThread* thread, std::chrono::milliseconds timeout = std::chrono::seconds(30))
{
    std::atomic<bool> drained{false};
    thread->Post([](void* flag) { static_cast<std::atomic<bool>*>(flag)->store(true); }, &drained);
    return WaitFor([&] { return drained.load(); }, timeout);
}

} // namespace ShellTest
