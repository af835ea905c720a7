#pragma once

#include <atomic>
#include <mutex>

#include "util/Thread.h"

// Watchdog of the file upload: counts whole seconds between StartTime and StopTime and reports a
// time-out once `limit` of them have passed. Made with new and started with start(); run() never returns.
class Timeout : public Util::Thread {
public:
    static constexpr int DefaultLimit = 35;

    explicit Timeout(int limit = DefaultLimit);
    Timeout(const Timeout&) = delete;
    Timeout& operator=(const Timeout&) = delete;
    ~Timeout() override = default;

    int run() override;

    // Counting goes on from the current count (0 after StopTime or Reset).
    void StartTime();
    // Stops counting and clears the count and the time-out.
    void StopTime();
    // Clears the count and the time-out without stopping.
    void Reset();
    bool IsTimeout() const;

private:
    int counter = 0;
    std::atomic<bool> timedOut{false};
    std::atomic<bool> stopped{true};
    const int limit;
    std::mutex lock; // guards counter and the setting and clearing of timedOut
};
