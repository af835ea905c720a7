/*
 * Keeps the first kKept problem texts in the order added and only counts the rest.
 */
#include "util/ProblemList.h"

namespace Util {

ProblemList::ProblemList(const std::vector<std::wstring>& problems)
{
    for (const std::wstring& problem : problems)
        Add(problem);
}

ProblemList::ProblemList(std::initializer_list<std::wstring> problems)
{
    for (const std::wstring& problem : problems)
        Add(problem);
}

void ProblemList::Add(std::wstring problem)
{
    if (kept_.size() < kKept)
        kept_.push_back(std::move(problem));
    else
        ++notKept_;
}

void ProblemList::Add(const ProblemList& more)
{
    for (const std::wstring& problem : more.kept_)
        Add(problem);
    // The other list's own count of dropped problems carries over too.
    notKept_ += more.notKept_;
}

} // namespace Util
