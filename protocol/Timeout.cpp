/*
 * Runs the upload watchdog's counting loop on its own thread. StartTime, StopTime and Reset are
 * called from other threads to switch it on and off and clear it, sharing the mutex with the loop.
 */
#include "protocol/Timeout.h"

#include <chrono>
#include <thread>

namespace {

constexpr auto IdlePoll = std::chrono::milliseconds(500);
constexpr auto Tick = std::chrono::seconds(1);

} // namespace

Timeout::Timeout(int limit) : limit(limit)
{}

int Timeout::run()
{
    // While stopped, the loop polls every half second; once started, each full second adds one, so
    // with the default limit of 35 the time-out is set on the 35th counted second.
    for (;;) {
        while (stopped.load())
            std::this_thread::sleep_for(IdlePoll);
        std::this_thread::sleep_for(Tick);
        std::lock_guard guard(lock);
        // A second in which StopTime came does not count.
        if (!stopped.load()) {
            ++counter;
            if (counter >= limit)
                timedOut.store(true);
        }
    }
}

void Timeout::StartTime()
{
    stopped.store(false);
}

void Timeout::StopTime()
{
    // Stopping before taking the lock means a second that ends while this runs is not counted
    // after the clear.
    stopped.store(true);
    std::lock_guard guard(lock);
    counter = 0;
    timedOut.store(false);
}

void Timeout::Reset()
{
    std::lock_guard guard(lock);
    counter = 0;
    timedOut.store(false);
}

bool Timeout::IsTimeout() const
{
    return timedOut.load();
}
