#pragma once

#include <string>

// Texts of the second column of the telephone lists: a ringtone's length, a picture's size.

// "m:ss", or "h:mm:ss" from one hour on; hours count within a day (90000 s give 1:00:00).
std::wstring FormatDuration(int seconds);
// The length of a local sound file (whatever libsndfile reads: WAV, FLAC, Ogg, MP3) as
// FormatDuration gives it; "0:00" when the file cannot be read.
std::wstring GetMediaDuration(const std::wstring& path);

namespace MediaInfo {

// A size the telephone lists: kilobytes with two decimals, "1.50 KB".
std::wstring ListedSize(double bytes);
// The size of a file just sent: whole kilobytes, "1 KB".
std::wstring SentSize(int bytes);

} // namespace MediaInfo
