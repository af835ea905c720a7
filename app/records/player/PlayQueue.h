#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The player dialog's recordings in play order and which of them is current. The media player
// holds one source at a time; this decides which comes next and remembers the items that could
// not be played, so that moving through the queue passes over them.
class PlayQueue {
public:
    explicit PlayQueue(std::vector<std::wstring> paths = {});

    int Size() const { return static_cast<int>(items_.size()); }
    // The current item's index; -1 before Start and when Start found nothing to play.
    int Current() const { return current_; }
    const std::wstring& CurrentPath() const;
    // Whether there is a current item not known to fail.
    bool Playable() const;

    // Makes the first item current; false when the queue is empty.
    bool Start();
    // Move to the nearest item after (before) the current one that has not failed; false when
    // there is none, and the current item stays.
    bool Next();
    bool Previous();
    bool HasNext() const;
    bool HasPrevious() const;
    // The current item cannot be played: marks it and moves on in the direction of the last move
    // (forward after Start and Next, backward after Previous); false when nothing is left that way.
    bool Skip();

    // "无法播放，已跳过：" and the names of the failed items in queue order, joined by "、";
    // empty while none failed.
    std::wstring SkippedLine() const;

private:
    struct Item {
        std::wstring path;
        bool failed = false;
    };

    int nearest(int step) const;
    bool move(int step);

    std::vector<Item> items_;
    int current_ = -1;
    int direction_ = 1;
};

// Texts of the dialog's labels.
namespace PlayText {

// The name shown for an item: its title when the media has one, else the file name without
// its extension.
std::wstring Name(const std::wstring& path, const std::wstring& title);
// A length or position as "m:ss" ("h:mm:ss" from an hour on); whole seconds, rounded down.
std::wstring Time(std::int64_t milliseconds);

} // namespace PlayText
