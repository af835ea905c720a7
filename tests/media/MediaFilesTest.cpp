/*
 * Tests the media helpers: duration text, size text, integer truncation, reading sound-file
 * lengths and the library file of paths. FormatDuration gives m:ss or h:mm:ss with whole days
 * dropped, and GetMediaDuration reads tones written through libsndfile. MediaLibrary resolves
 * library names under the TempEnvironment's Documents folder, reads, parses and writes one path
 * per row, and merges new paths. The file tests check both what Read returns and the bytes on disk
 * via ReadFile.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <sndfile.h>
#include <string>
#include <vector>

#include "app/media/files/MediaInfo.h"
#include "app/media/files/MediaLibrary.h"
#include "harness/Files.h"
#include "harness/TempEnvironment.h"
#include "protocol/Envelope.h"
#include "util/StringOp.h"

namespace {

namespace fs = std::filesystem;
using Util::Text::StringOp::FromUTF8;

using Harness::ReadFile;

// Below an hour the text is minutes and two-digit seconds, and from 3600 an hours field appears.
// 86400 wraps to 0:00, and 90065 is 86400 + 3665, shown as 1:01:05.
TEST(FormatDuration, MinutesAndSecondsThenHoursWithinADay)
{
    const struct {
        int seconds;
        const wchar_t* text;
    } cases[] = {
        {0, L"0:00"},         {9, L"0:09"},     {59, L"0:59"},       {65, L"1:05"},       {185, L"3:05"},
        {600, L"10:00"},      {3599, L"59:59"}, {3600, L"1:00:00"},  {3725, L"1:02:05"},  {3729, L"1:02:09"},
        {86399, L"23:59:59"}, {86400, L"0:00"}, {90000, L"1:00:00"}, {90065, L"1:01:05"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDuration(c.seconds), c.text) << c.seconds;
}

// The call-record lists show their durations the same way.
TEST(FormatDuration, CallDurationsDropWholeDays)
{
    // 86405 is a day plus five seconds, so once the day is removed it prints as 0:05, with no
    // hours field.
    const struct {
        int seconds;
        std::wstring text;
    } cases[] = {{0, L"0:00"},       {9, L"0:09"},       {65, L"1:05"},       {600, L"10:00"}, {3599, L"59:59"},
                 {3600, L"1:00:00"}, {3725, L"1:02:05"}, {90061, L"1:01:01"}, {86405, L"0:05"}};
    for (const auto& item : cases)
        EXPECT_EQ(FormatDuration(item.seconds), item.text) << item.seconds;
}

TEST(MediaInfo, SizesAndNumbersOfTheTelephone)
{
    // The listed size has two decimals of kilobytes (1536 / 1024 = 1.50). The sent size truncates
    // to whole kilobytes, so 1023 bytes send as 0 KB.
    EXPECT_EQ(MediaInfo::ListedSize(1536), L"1.50 KB");
    EXPECT_EQ(MediaInfo::ListedSize(0), L"0.00 KB");
    EXPECT_EQ(MediaInfo::SentSize(1536), L"1 KB");
    EXPECT_EQ(MediaInfo::SentSize(1023), L"0 KB");
    // Fractions are dropped toward zero, NaN maps to 0, and values beyond int's range clamp to its
    // maximum.
    EXPECT_EQ(Data::Envelope::TruncateToInt(65.9), 65);
    EXPECT_EQ(Data::Envelope::TruncateToInt(-1.5), -1);
    EXPECT_EQ(Data::Envelope::TruncateToInt(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(Data::Envelope::TruncateToInt(1e300), std::numeric_limits<int>::max());
}

// Writes `seconds` of a tone in the format; false when this libsndfile cannot write it.
bool WriteTone(const fs::path& path, int format, double seconds)
{
    SF_INFO info{};
    info.samplerate = 8000;
    info.channels = 1;
    info.format = format;
    // sf_format_check rejects a format and encoding pair this libsndfile cannot write, so the
    // caller gets false before any file is opened.
    if (!sf_format_check(&info))
        return false;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        return false;
    // 65.5 s at 8000 Hz gives 524000 samples; the sine's amplitude of 8000 stays well inside the
    // short range.
    std::vector<short> samples(static_cast<std::size_t>(seconds * info.samplerate));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<short>(8000 * std::sin(static_cast<double>(i) * 0.3));
    const bool written = sf_write_short(file, samples.data(), static_cast<sf_count_t>(samples.size())) ==
        static_cast<sf_count_t>(samples.size());
    // A failed close counts as failure just like a short write.
    return sf_close(file) == 0 && written;
}

TEST(GetMediaDuration, ReadsTheFormatsOfLibsndfile)
{
    Harness::TempEnvironment env;
    const struct {
        const char* name;
        int format;
    } formats[] = {
        {"铃声.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
        {"tone.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
        {"tone.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
        {"tone.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III},
    };
    for (const auto& f : formats) {
        SCOPED_TRACE(f.name);
        const fs::path path = env.Root() / f.name;
        // 65.5 s shows as 1:05, so the length is cut to whole seconds, not rounded. The first name
        // is non-ASCII, which checks the UTF-8 path reaches the file open.
        ASSERT_TRUE(WriteTone(path, f.format, 65.5));
        EXPECT_EQ(GetMediaDuration(FromUTF8(path.string())), L"1:05");
    }
    // A non-sound file with a sound extension, and a missing file, both give 0:00 rather than an
    // error.
    const fs::path notSound = env.Root() / "picture.mp3";
    std::ofstream(notSound) << "not a sound file";
    EXPECT_EQ(GetMediaDuration(FromUTF8(notSound.string())), L"0:00");
    EXPECT_EQ(GetMediaDuration(FromUTF8((env.Root() / "missing.wav").string())), L"0:00");
}

TEST(MediaLibrary, FileHoldsOneUtf8PathAndCrLfPerRow)
{
    Harness::TempEnvironment env;
    // The rooted name maps under the Documents folder, and with no file yet Read returns no rows.
    const std::wstring file = MediaLibrary::FilePath(L"/Quorrel/music.dat");
    EXPECT_EQ(file, FromUTF8((env.Documents() / "Quorrel" / "music.dat").string()));
    EXPECT_TRUE(MediaLibrary::Read(file).empty());

    const std::wstring longName(300, L'长');
    const std::vector<std::wstring> paths{L"/音乐/铃声 1.mp3", L"/a/" + longName + L".wav", L"/a/B.WAV"};
    // The folder is made on the first write.
    ASSERT_TRUE(MediaLibrary::Write(file, paths));
    // Each row is UTF-8 followed by CR LF, the last row included, with no byte-order mark.
    EXPECT_EQ(ReadFile(env.Documents() / "Quorrel" / "music.dat"),
              "/音乐/铃声 1.mp3\r\n/a/" + Util::Text::StringOp::ToUTF8(longName) + ".wav\r\n/a/B.WAV\r\n");
    EXPECT_EQ(MediaLibrary::Read(file), paths);

    // Blank lines, a last line without its line end, and no extra row for a closing CR LF.
    EXPECT_EQ(MediaLibrary::Parse("\r\n/a.wav\r\n\r\n\r\n/b.wav"), (std::vector<std::wstring>{L"/a.wav", L"/b.wav"}));
    EXPECT_EQ(MediaLibrary::Parse("/a.wav\r\n"), std::vector<std::wstring>{L"/a.wav"});
    EXPECT_TRUE(MediaLibrary::Parse("").empty());

    // A library file that cannot be replaced stays as it was.
    const fs::path blocked = env.Documents() / "Quorrel" / "picture.dat";
    // A directory standing where the file goes makes the replacement fail.
    fs::create_directories(blocked / "inside");
    EXPECT_FALSE(MediaLibrary::Write(FromUTF8(blocked.string()), paths));
    EXPECT_TRUE(fs::is_directory(blocked / "inside"));
}

// Library files written by hand or by another program: every line is an entry, whatever ends it,
// and a rewrite keeps them all, each with CR LF.
TEST(MediaLibrary, LinesEndingInLfOrCrAreEntriesToo)
{
    const struct {
        const char* name;
        std::string bytes;
        std::vector<std::wstring> paths;
    } cases[] = {
        {"lf", "/音乐/a.mp3\n/音乐/b.wav\n/c.mp3\n", {L"/音乐/a.mp3", L"/音乐/b.wav", L"/c.mp3"}},
        {"cr", "/a.mp3\r/b.wav\r", {L"/a.mp3", L"/b.wav"}},
        {"mixed", "/a.mp3\r\n/b.wav\n/c.mp3\r/d.wav", {L"/a.mp3", L"/b.wav", L"/c.mp3", L"/d.wav"}},
        {"blank_lines", "\n\r\n\r/a.mp3\n\n\r", {L"/a.mp3"}},
    };
    Harness::TempEnvironment env;
    const std::wstring file = MediaLibrary::FilePath(L"/Quorrel/music.dat");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A lone CR or LF ends a line and a CR LF pair counts as one line end, so "mixed" yields
        // four entries and "blank_lines" only one.
        EXPECT_EQ(MediaLibrary::Parse(c.bytes), c.paths);
        fs::create_directories(env.Documents() / "Quorrel");
        // Binary mode keeps each case's line ends exactly as given, so Read sees the raw bytes.
        std::ofstream(env.Documents() / "Quorrel" / "music.dat", std::ios::binary) << c.bytes;
        ASSERT_TRUE(MediaLibrary::Write(file, MediaLibrary::Read(file)));
        std::string rewritten;
        for (const std::wstring& path : c.paths)
            rewritten += Util::Text::StringOp::ToUTF8(path) + "\r\n";
        EXPECT_EQ(ReadFile(env.Documents() / "Quorrel" / "music.dat"), rewritten);
    }
}

TEST(MediaLibrary, NewPathsSkipThoseAlreadyThereComparedExactly)
{
    const std::vector<std::wstring> library{L"/m/a.mp3", L"/m/b.wav"};
    // Only paths absent from the library, and not repeated earlier in the batch, are kept, in the
    // order given. The comparison is case-sensitive, so A.mp3 is new and the second c.wav is
    // dropped.
    EXPECT_EQ(MediaLibrary::NewPaths(library, {L"/m/a.mp3", L"/m/A.mp3", L"/m/c.wav", L"/m/c.wav", L"/m/b.wav"}),
              (std::vector<std::wstring>{L"/m/A.mp3", L"/m/c.wav"}));
    EXPECT_TRUE(MediaLibrary::NewPaths(library, {}).empty());
}

} // namespace
