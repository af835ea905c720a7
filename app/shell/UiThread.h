#pragma once

#include <functional>
#include <optional>

// The blocking hand-back: tasks on the worker threads change windows, and show message boxes
// and dialogs, only through these, so every widget is touched on the UI thread alone.
namespace UiThread {

// Runs `work` on the UI thread and waits until it has run. Called on the UI thread it runs
// `work` at once (a blocking queued call to one's own thread would never return). Once the
// main window has closed, `work` is dropped: the windows it would change are going away.
// An exception thrown by `work` comes out of Run in the calling thread.
void Run(const std::function<void()>& work);

// The same for work with a result; an empty result when the work was dropped.
template <class Result>
std::optional<Result> Call(const std::function<Result()>& work)
{
    std::optional<Result> result;
    Run([&] { result = work(); });
    return result;
}

bool IsUiThread();

// The main dialog opens the hand-back when it is built and closes it when it goes.
void SetOpen(bool open);

} // namespace UiThread
