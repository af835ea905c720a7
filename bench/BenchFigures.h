#pragma once

#include <chrono>
#include <fstream>
#include <string>

// What the benchmarks measure with: the time that passed and the process's memory.
namespace Bench {

using Clock = std::chrono::steady_clock;

inline double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Kilobytes of a line of /proc/self/status ("VmHWM", "VmRSS"); -1 when there is none.
inline long StatusKilobytes(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key + ":", 0) == 0)
            return std::stol(line.substr(key.size() + 1));
    }
    return -1;
}

} // namespace Bench
