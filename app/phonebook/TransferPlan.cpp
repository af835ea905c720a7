/*
 * Splits a record count into consecutive 1-based spans of at most `size` records each.
 */
#include "app/phonebook/TransferPlan.h"

#include <algorithm>

namespace TransferPlan {

Span WindowFrom(long long first, int count, int size)
{
    // Works in long long so that first + size - 1 cannot overflow; first 11, count 12 and size 5
    // give (11, 12).
    return {static_cast<int>(first), static_cast<int>(std::min<long long>(first + size - 1, count))};
}

std::vector<Span> Windows(int count, int size)
{
    std::vector<Span> spans;
    for (long long first = 1; first <= count; first += size)
        spans.push_back(WindowFrom(first, count, size));
    return spans;
}

std::vector<Span> Batches(int count, int size)
{
    std::vector<Span> spans = Windows(count, size);
    if (spans.empty())
        spans.push_back({1, 0});
    return spans;
}

} // namespace TransferPlan
