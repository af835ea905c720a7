#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QThread>

#include <chrono>
#include <functional>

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

} // namespace ShellTest
