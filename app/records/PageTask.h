#pragma once

#include <functional>
#include <type_traits>

#include "app/shell/UiThread.h"

// How the page's tasks reach the UI thread and end.
namespace PageTask {

// The main window went away while a task ran: the task ends without a word.
struct WindowClosed {};

// Runs `work` on the UI thread and waits for its result; throws WindowClosed when the hand-back
// was dropped, and the work's own exception when it threw.
template <class Work>
auto OnUi(Work work) -> std::invoke_result_t<Work>
{
    using Result = std::invoke_result_t<Work>;
    if constexpr (std::is_void_v<Result>) {
        if (!UiThread::Call<bool>([&work] {
                work();
                return true;
            }))
            throw WindowClosed{};
    } else {
        std::optional<Result> result = UiThread::Call<Result>(work);
        if (!result)
            throw WindowClosed{};
        return std::move(*result);
    }
}

// Runs a task's body: a failure that escapes it is shown in the progress strip.
void Run(const std::function<void()>& body);

} // namespace PageTask
