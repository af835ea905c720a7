/*
 * Looks up remembered answers by session and exact request text, and stores new answers in a queue
 * bounded at Capacity.
 */
#include "standin/AnswerMemory.h"

#include <algorithm>

namespace Standin {

const AnswerMemory::Entry* AnswerMemory::Find(double session, const std::string& request) const
{
    const auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& entry) {
        return entry.session == session && entry.request == request;
    });
    return found == entries_.end() ? nullptr : &*found;
}

void AnswerMemory::Remember(Entry entry)
{
    // Each session keeps only its newest entry, and the oldest is dropped at Capacity, so at most
    // sixteen entries are held.
    std::erase_if(entries_, [&](const Entry& old) { return old.session == entry.session; });
    if (entries_.size() == Capacity)
        entries_.pop_front();
    entries_.push_back(std::move(entry));
}

} // namespace Standin
