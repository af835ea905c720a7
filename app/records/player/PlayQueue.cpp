/*
 * Keeps the player's recordings in order, with a current index and a failed mark on each item, and
 * builds the dialog's label texts. Next, Previous, HasNext, HasPrevious and Skip all go through
 * nearest. It walks from the current index by a step of 1 or -1, passing over failed items. move
 * applies the result and stores the step in direction_. Skip marks the current item failed and
 * then moves again with that stored step. SkippedLine joins the base names of the failed items.
 */
#include "app/records/player/PlayQueue.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "app/media/files/MediaInfo.h"
#include "util/StringOp.h"

namespace {

const std::wstring kSkippedHead = L"无法播放，已跳过：";
const std::wstring kNameSeparator = L"、";
const std::wstring kNoPath;

std::wstring BaseName(const std::wstring& path)
{
    return Util::Text::StringOp::SplitFileName(path)[1];
}

} // namespace

PlayQueue::PlayQueue(std::vector<std::wstring> paths)
{
    items_.reserve(paths.size());
    for (std::wstring& path : paths)
        items_.push_back({std::move(path)});
}

const std::wstring& PlayQueue::CurrentPath() const
{
    // kNoPath is static, so the reference returned while nothing is current stays valid.
    return current_ < 0 ? kNoPath : items_[current_].path;
}

bool PlayQueue::Playable() const
{
    return current_ >= 0 && !items_[current_].failed;
}

bool PlayQueue::Start()
{
    if (items_.empty())
        return false;
    current_ = 0;
    direction_ = 1;
    return true;
}

int PlayQueue::nearest(int step) const
{
    if (current_ < 0)
        return -1;
    // Example: four items with item 2 failed, current 1, step 1. Index 2 is passed over and 3 is
    // returned. From 3, the next index is 4, which ends the loop and gives -1.
    for (int index = current_ + step; index >= 0 && index < Size(); index += step) {
        if (!items_[index].failed)
            return index;
    }
    return -1;
}

bool PlayQueue::move(int step)
{
    const int index = nearest(step);
    if (index < 0)
        return false;
    current_ = index;
    direction_ = step;
    return true;
}

bool PlayQueue::Next()
{
    return move(1);
}

bool PlayQueue::Previous()
{
    return move(-1);
}

bool PlayQueue::HasNext() const
{
    return nearest(1) >= 0;
}

bool PlayQueue::HasPrevious() const
{
    return nearest(-1) >= 0;
}

bool PlayQueue::Skip()
{
    if (current_ < 0)
        return false;
    items_[current_].failed = true;
    return move(direction_);
}

std::wstring PlayQueue::SkippedLine() const
{
    std::wstring names;
    for (const Item& item : items_) {
        if (item.failed)
            names += (names.empty() ? L"" : kNameSeparator) + BaseName(item.path);
    }
    // The head is added once, and only when at least one item failed.
    return names.empty() ? names : kSkippedHead + names;
}

namespace PlayText {

std::wstring Name(const std::wstring& path, const std::wstring& title)
{
    return title.empty() ? BaseName(path) : title;
}

std::wstring Time(std::int64_t milliseconds)
{
    constexpr std::int64_t kMillisecondsPerSecond = 1000;
    // Negative times count as zero, and division rounds down: 1999 ms gives 1 second. Seconds are
    // capped at INT_MAX before the narrowing cast.
    const std::int64_t seconds = std::max<std::int64_t>(milliseconds, 0) / kMillisecondsPerSecond;
    return FormatDuration(static_cast<int>(std::min<std::int64_t>(seconds, INT_MAX)));
}

} // namespace PlayText
