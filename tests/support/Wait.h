#pragma once

#include <chrono>
#include <thread>

namespace TestSupport {

// How long a test waits for work that should finish at once.
constexpr std::chrono::milliseconds kDefaultWait = std::chrono::seconds(10);

// Checks `condition` until it holds or `limit` has passed, calling `between` after every
// failed check (GUI suites process events there); returns the condition's last value.
template <class Condition, class Between>
bool WaitUntil(Condition condition, std::chrono::milliseconds limit, Between between)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return condition();
        between();
    }
    return true;
}

// The same, resting briefly between checks.
template <class Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds limit = kDefaultWait)
{
    return WaitUntil(condition, limit, [] { std::this_thread::sleep_for(std::chrono::milliseconds(5)); });
}

} // namespace TestSupport
