/*
 * Builds the second-column texts of the telephone lists. GetMediaDuration opens a sound file
 * through libsndfile, divides its frame count by its sample rate, and hands the truncated seconds
 * to FormatDuration. The MediaInfo functions turn byte counts into kilobyte texts.
 */
#include "app/media/files/MediaInfo.h"

#include <memory>
#include <sndfile.h>

#include "protocol/Envelope.h"
#include "util/StringOp.h"

namespace {

using Util::Text::StringOp::FromInt;

const std::wstring kKilobytes = L" KB";

std::wstring Decimal(int value)
{
    return FromInt(value, 0, 0);
}

// ":0" before a single digit, ":" before two.
std::wstring TwoDigits(int value)
{
    return (value < 10 ? L":0" : L":") + Decimal(value);
}

// The unique_ptr calls this on every return path once sf_open has succeeded, and never for a null
// handle.
struct SoundCloser {
    void operator()(SNDFILE* sound) const { sf_close(sound); }
};

} // namespace

std::wstring FormatDuration(int seconds)
{
    // Hours wrap each day. For 90000 s: h = 25 - 1*24 = 1, m = 1500 - 25*60 = 0 and s = 0, which
    // gives "1:00:00".
    const int h = seconds / 3600 - (seconds / 86400) * 24;
    const int m = seconds / 60 - (seconds / 3600) * 60;
    const int s = seconds - (seconds / 60) * 60;
    if (h <= 0)
        return Decimal(m) + TwoDigits(s);
    return Decimal(h) + TwoDigits(m) + TwoDigits(s);
}

std::wstring GetMediaDuration(const std::wstring& path)
{
    SF_INFO info{};
    const std::unique_ptr<SNDFILE, SoundCloser> sound(
        sf_open(Util::Text::StringOp::ToUTF8(path).c_str(), SFM_READ, &info));
    // A stream of unknown length reports the largest count.
    if (!sound || info.samplerate <= 0 || info.frames < 0 || info.frames == SF_COUNT_MAX)
        return FormatDuration(0);
    // For example, 132300 frames at 44100 Hz give 3.0 s, which prints as "0:03".
    return FormatDuration(Data::Envelope::TruncateToInt(static_cast<double>(info.frames) / info.samplerate));
}

namespace MediaInfo {

std::wstring ListedSize(double bytes)
{
    return Util::Text::StringOp::FromDouble(bytes / 1024, 2) + kKilobytes;
}

std::wstring SentSize(int bytes)
{
    // Integer division drops the remainder, so 1536 bytes give "1 KB".
    return Decimal(bytes / 1024) + kKilobytes;
}

} // namespace MediaInfo
