#pragma once

#include <vector>

// How the books travel: windows read from the telephone and batches sent to it.
namespace TransferPlan {

// 1-based positions of the first and the last record; an empty span has last = first - 1.
struct Span {
    int first = 1;
    int last = 0;

    int Size() const { return last - first + 1; }
    friend bool operator==(const Span&, const Span&) = default;
};

// The telephone gives at most five cards per request.
constexpr int kCardWindow = 5;
// The telephone gives at most fifty directory entries per request.
constexpr int kEntryWindow = 50;
// The telephone takes at most ten records per sync request.
constexpr int kSyncBatch = 10;

// The window of `size` records from `first` on, cut at `count`.
Span WindowFrom(long long first, int count, int size);
// The windows that read `count` records: (1, size), (size + 1, 2 size), ... up to count; none
// for a count of 0.
std::vector<Span> Windows(int count, int size);
// The batches that send `count` records; a count of 0 still gives one, empty, batch.
std::vector<Span> Batches(int count, int size);

} // namespace TransferPlan
