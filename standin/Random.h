#pragma once

#include <cstdint>
#include <random>
#include <vector>

namespace Standin {

// Seeded source of sample data. Uses the raw output of mt19937, whose sequence is fixed by the
// standard, so the same seed gives the same telephone everywhere.
class Random {
public:
    explicit Random(std::uint32_t seed) : engine_(seed) {}

    // A number in [0, n); n must be above 0.
    int Below(int n) { return static_cast<int>(engine_() % static_cast<std::uint32_t>(n)); }
    // A number in [low, high].
    int Between(int low, int high) { return low + Below(high - low + 1); }
    // A number in [0, 1).
    double Unit() { return engine_() / 4294967296.0; }
    bool Chance(double probability) { return Unit() < probability; }
    std::uint32_t Next() { return engine_(); }

    template <typename T>
    const T& Pick(const std::vector<T>& items)
    {
        return items[Below(static_cast<int>(items.size()))];
    }

private:
    std::mt19937 engine_;
};

} // namespace Standin
