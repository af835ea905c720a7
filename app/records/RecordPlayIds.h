#pragma once

// Controls of the player dialog.
namespace RecordPlayId {

constexpr int Name = 1023;
constexpr int Length = 1030;
// The row of player buttons and the position slider.
constexpr int Player = 1038;
constexpr int Position = 1039;
// Inside the player row.
constexpr int PlayPause = 1040;
constexpr int Stop = 1041;
constexpr int Previous = 1042;
constexpr int Next = 1043;
constexpr int Slider = 1044;
// The line naming the recordings that could not be played.
constexpr int Skipped = 1045;

} // namespace RecordPlayId
