#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>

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

// The desktop's opener replaced by one of the test's: the PATH holds only `folder` while it lives,
// where the opener notes the path it was given in "opened" and ends with `exitCode`; with no exit
// code there is no opener at all. Create it while no other thread starts programs.
class DesktopOpener {
public:
    DesktopOpener(std::filesystem::path where, std::optional<int> exitCode) : folder(std::move(where))
    {
        std::filesystem::create_directories(folder);
        if (exitCode) {
            const std::filesystem::path script = folder / "xdg-open";
            std::ofstream(script) << "#!/bin/sh\nprintf '%s' \"$1\" > \"${0%/*}/opened\"\nexit " << *exitCode << "\n";
            std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        }
        if (const char* path = std::getenv("PATH"))
            savedPath = path;
        ::setenv("PATH", folder.c_str(), 1);
    }
    ~DesktopOpener()
    {
        if (savedPath)
            ::setenv("PATH", savedPath->c_str(), 1);
        else
            ::unsetenv("PATH");
    }
    DesktopOpener(const DesktopOpener&) = delete;
    DesktopOpener& operator=(const DesktopOpener&) = delete;

    // The path the opener was given; empty before.
    std::string Opened() const
    {
        std::ifstream file(folder / "opened");
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

private:
    std::filesystem::path folder;
    std::optional<std::string> savedPath;
};

} // namespace ShellTest
