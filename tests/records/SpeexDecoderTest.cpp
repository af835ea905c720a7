#include <gtest/gtest.h>

#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "app/records/speex/SpeexToWav.h"
#include "harness/Files.h"
#include "harness/SpeexTools.h"
#include "harness/TempEnvironment.h"
#include "standin/OggSpeex.h"
#include "standin/SampleData.h"

namespace fs = std::filesystem;
using Harness::ReadFile;

namespace {

// Reads a little-endian unsigned value of `size` bytes starting at `at`, going from the highest
// byte down and shifting each one in; for example, bytes 0x40 0x1F give 0x1F40 = 8000.
std::uint32_t LE(const std::string& bytes, std::size_t at, int size)
{
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

// Fields in the order HeaderOf fills them, which is not the order they sit in the file.
struct WavHeader {
    std::uint32_t riffSize, channels, rate, bytesPerSecond, blockSize, bits, dataSize;
};

// Checks the fixed parts of a canonical 44-byte PCM header: fmt chunk size 16 at offset 16 and
// format tag 1 at offset 20. It uses EXPECT rather than ASSERT because gtest's fatal assertions
// need a void function, so the values are still returned when a check fails.
WavHeader HeaderOf(const std::string& wav)
{
    EXPECT_GE(wav.size(), 44u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(LE(wav, 16, 4), 16u);
    EXPECT_EQ(LE(wav, 20, 2), 1u);
    EXPECT_EQ(wav.substr(36, 4), "data");
    // Offsets are 4 RIFF size, 22 channels, 24 rate, 28 byte rate, 32 block align, 34 bits per
    // sample and 40 data size.
    return {LE(wav, 4, 4),  LE(wav, 22, 2), LE(wav, 24, 4), LE(wav, 28, 4),
            LE(wav, 32, 2), LE(wav, 34, 2), LE(wav, 40, 4)};
}

// One encoded file of the table: made by the stand-in telephone's encoder (mono 8000 Hz, one
// frame a packet, as the telephone records) or by Debian's speexenc with its options.
struct EncodedCase {
    const char* name;
    // True picks Standin::EncodeOggSpeex, which uses `quality` and ignores `options`; false picks
    // SpeexTools::Encode, which uses `options` and ignores `quality`.
    bool standin;
    int rate;
    int channels;
    double seconds;
    std::vector<std::string> options;
    int quality = 5;
};

// gtest calls this to print a parameter in failure messages, so failures show the case name rather
// than the struct's bytes.
void PrintTo(const EncodedCase& c, std::ostream* out)
{
    *out << c.name;
}

fs::path MakeEncoded(const EncodedCase& c, const fs::path& folder)
{
    // Each case writes its own file, named after the case, so the reference and the tested decodes
    // read the same input.
    const fs::path file = folder / (std::string(c.name) + ".spx");
    // The first argument to Voice is seconds×1000+17, so 2.5 s gives 2517 and cases of equal
    // length get equal values.
    const SpeexTools::Samples samples =
        SpeexTools::Voice(static_cast<std::uint32_t>(c.seconds * 1000) + 17, c.seconds, c.rate, c.channels);
    if (c.standin)
        Harness::WriteFile(file, Standin::EncodeOggSpeex(samples, 0x5EED, c.quality));
    else
        SpeexTools::Encode(samples, c.rate, c.channels, c.options, file);
    return file;
}

class DecodeLikeSpeexdec : public testing::TestWithParam<EncodedCase> {
protected:
    // A fresh temporary environment for each table case.
    Harness::TempEnvironment env_;
};

// speexdec runs with its perceptual enhancer named on (its default), the one setting SpeexToWav
// always decodes with, and writes the same two forms: bare samples for ".raw", a WAV for ".wav".
// The samples must be identical, not merely within a sample: both take the decoder's delay off the
// first frame and cut the last packet at the final granule position by the same arithmetic, so
// there is no boundary left over that the formats would excuse.
TEST_P(DecodeLikeSpeexdec, SameSamplesAndFiles)
{
    const EncodedCase& c = GetParam();
    const fs::path input = MakeEncoded(c, env_.Root());
    const fs::path folder = env_.Root();
    // speexdec also picks its output form from the extension, giving the bare-sample and WAV
    // references.
    ASSERT_EQ(SpeexTools::Speexdec(input, folder / "ref.raw"), 0);
    ASSERT_EQ(SpeexTools::Speexdec(input, folder / "ref.wav"), 0);

    // Stderr is captured so the "Decoding …" line can be checked below.
    testing::internal::CaptureStderr();
    EXPECT_EQ(SpeexToWav((folder / "out.raw").c_str(), input.c_str()), SpeexToWavDone);
    EXPECT_EQ(SpeexToWav((folder / "out.wav").c_str(), input.c_str()), SpeexToWavDone);
    const std::string messages = testing::internal::GetCapturedStderr();

    const std::string raw = ReadFile(folder / "out.raw");
    const std::string wav = ReadFile(folder / "out.wav");
    EXPECT_EQ(raw, ReadFile(folder / "ref.raw"));
    EXPECT_EQ(wav, ReadFile(folder / "ref.wav"));
    // A non-empty decode keeps the equality checks above from passing on two empty files.
    ASSERT_GT(raw.size(), 0u);

    const WavHeader header = HeaderOf(wav);
    EXPECT_EQ(header.channels, static_cast<std::uint32_t>(c.channels));
    EXPECT_EQ(header.rate, static_cast<std::uint32_t>(c.rate));
    // For example, 16000 Hz stereo gives 16000×2×2 = 64000 bytes a second and a block size of 4.
    EXPECT_EQ(header.bytesPerSecond, static_cast<std::uint32_t>(c.rate * c.channels * 2));
    EXPECT_EQ(header.blockSize, static_cast<std::uint32_t>(c.channels * 2));
    EXPECT_EQ(header.bits, 16u);
    EXPECT_EQ(header.dataSize, raw.size());
    // The RIFF size counts everything after its own 8 bytes: 44 − 8 + data = 36 + data.
    EXPECT_EQ(header.riffSize, raw.size() + 36);
    EXPECT_EQ(wav.size(), 44 + raw.size());
    EXPECT_EQ(wav.substr(44), raw);

    EXPECT_NE(messages.find(std::string("Decoding ") + std::to_string(c.rate) + " Hz audio using "), std::string::npos);
    EXPECT_NE(messages.find(c.channels == 2 ? " (stereo" : " (mono"), std::string::npos);
    EXPECT_EQ(messages.find("corrupted"), std::string::npos);
    // SpeexToWav leaves nothing named out.raw.pcm beside its output.
    EXPECT_FALSE(fs::exists(folder / "out.raw.pcm"));
}

// The name generator makes each case name the test's suffix, so names must stay letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, DecodeLikeSpeexdec,
    testing::Values(EncodedCase{"standin_speech", true, 8000, 1, 3.3, {}, 4},
                    EncodedCase{"standin_quality_0", true, 8000, 1, 1.7, {}, 0},
                    EncodedCase{"standin_quality_10", true, 8000, 1, 1.3, {}, 10},
                    // Fewer samples than one frame, and exactly one frame.
                    EncodedCase{"standin_shorter_than_a_frame", true, 8000, 1, 0.0125, {}, 4},
                    EncodedCase{"standin_one_frame", true, 8000, 1, 0.02, {}, 4},
                    EncodedCase{"narrowband", false, 8000, 1, 3.37, {"-n"}},
                    EncodedCase{"narrowband_lowest_quality", false, 8000, 1, 1.9, {"-n", "--quality", "0"}},
                    EncodedCase{"wideband", false, 16000, 1, 2.71, {"-w"}},
                    EncodedCase{"ultra_wideband", false, 32000, 1, 2.13, {"-u", "--quality", "10"}},
                    EncodedCase{"narrowband_stereo", false, 8000, 2, 2.9, {"-n"}},
                    EncodedCase{"wideband_stereo", false, 16000, 2, 2.2, {"-w"}},
                    EncodedCase{"narrowband_vbr", false, 8000, 1, 3.1, {"-n", "--vbr"}},
                    EncodedCase{"wideband_abr", false, 16000, 1, 2.4, {"-w", "--abr", "12000"}},
                    EncodedCase{"narrowband_vad_dtx", false, 8000, 1, 3.0, {"-n", "--vbr", "--dtx"}},
                    EncodedCase{"wideband_3_frames", false, 16000, 1, 2.71, {"-w", "--nframes", "3"}},
                    EncodedCase{"narrowband_10_frames_vbr", false, 8000, 1, 3.37, {"-n", "--nframes", "10", "--vbr"}},
                    EncodedCase{
                        "ultra_wideband_stereo_vbr_4_frames", false, 32000, 2, 2.2, {"-u", "--nframes", "4", "--vbr"}},
                    // A skeleton stream comes first: its packets go by until "Speex" names the stream.
                    EncodedCase{"skeleton_first", false, 8000, 1, 2.5, {"-n", "--skeleton"}}),
    [](const testing::TestParamInfo<EncodedCase>& info) { return std::string(info.param.name); });

// Every recording of the sample telephone, as the call-record page copies them.
TEST(SampleTelephone, EveryRecordingDecodesLikeSpeexdec)
{
    // Only calls and recordings are wanted; at most 4 s keeps the speexdec runs short.
    Standin::SampleOptions options;
    options.cards = 0;
    options.directoryEntries = 0;
    options.calls = 8;
    options.localRecordings = 2;
    options.maxRecordingSeconds = 4;
    const Standin::PhoneContent phone = Standin::MakeSample(options);
    ASSERT_GE(phone.recordingFiles.size(), 2u);
    const Harness::TempEnvironment env;
    const fs::path input = env.Root() / "recording.spx";
    const fs::path ours = env.Root() / "ours.wav";
    const fs::path theirs = env.Root() / "theirs.wav";
    for (const auto& [path, bytes] : phone.recordingFiles) {
        // The same input path is rewritten for each recording; `<< path` tags any failure with the
        // recording it came from.
        Harness::WriteFile(input, bytes);
        ASSERT_EQ(SpeexTools::Speexdec(input, theirs), 0) << path;
        testing::internal::CaptureStderr();
        EXPECT_EQ(SpeexToWav(ours.c_str(), input.c_str()), SpeexToWavDone) << path;
        // The captured messages are discarded; only the output bytes are compared.
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(ReadFile(ours), ReadFile(theirs)) << path;
    }
}

class SpeexToWavTest : public testing::Test {
protected:
    // folder_ is declared after env_, so env_.Root() already exists when folder_ is built and this
    // body creates the work directory.
    SpeexToWavTest() { fs::create_directory(folder_); }

    // Always writes call.spx, replacing the previous one; the samples stay fixed, so only `serial`
    // changes the file.
    fs::path Recording(std::uint32_t serial = 0x5EED)
    {
        const fs::path file = folder_ / "call.spx";
        Harness::WriteFile(file, Standin::EncodeOggSpeex(SpeexTools::Voice(7, 1.5, 8000, 1), serial, 4));
        return file;
    }
    // Keeps the stderr of the last call in messages_ for tests that compare it exactly.
    std::string Decode(const fs::path& input, const std::string& name, int expected = SpeexToWavDone)
    {
        const fs::path output = folder_ / name;
        testing::internal::CaptureStderr();
        EXPECT_EQ(SpeexToWav(output.c_str(), input.c_str()), expected);
        messages_ = testing::internal::GetCapturedStderr();
        return ReadFile(output);
    }

    Harness::TempEnvironment env_;
    const fs::path folder_ = env_.Root() / "work";
    std::string messages_;
};

// Only the exact endings ".wav" and ".WAV" ask for a header; every other name gets bare samples.
TEST_F(SpeexToWavTest, OutputNameDecidesTheForm)
{
    const fs::path input = Recording();
    // The bare-sample output is the reference that every other name is held to.
    const std::string raw = Decode(input, "plain.raw");
    for (const char* name : {"a.wav", "b.WAV"}) {
        const std::string wav = Decode(input, name);
        EXPECT_EQ(wav.substr(0, 4), "RIFF") << name;
        EXPECT_EQ(wav.substr(44), raw) << name;
    }
    // Case matters and the ending must be exactly ".wav" or ".WAV", so mixed case, ".wave", a
    // ".wav" prefix and no extension all give bare samples.
    for (const char* name : {"c.Wav", "d.wAV", "e.wave", "f", "g.wav.part", "wav"})
        EXPECT_EQ(Decode(input, name), raw) << name;
}

TEST_F(SpeexToWavTest, TelephoneRecordingHeader)
{
    const std::string wav = Decode(Recording(), "call.wav");
    const WavHeader header = HeaderOf(wav);
    EXPECT_EQ(header.channels, 1u);
    EXPECT_EQ(header.rate, 8000u);
    // 8000 Hz × 1 channel × 2 bytes = 16000.
    EXPECT_EQ(header.bytesPerSecond, 16000u);
    EXPECT_EQ(header.blockSize, 2u);
    EXPECT_EQ(wav.size(), 44u + header.dataSize);
    EXPECT_EQ(header.riffSize, header.dataSize + 36);
    EXPECT_EQ(messages_, "Decoding 8000 Hz audio using narrowband mode (mono)\nkestrine-phone\n");
}

// A stream whose serial number is 0xFFFFFFFF is a stream like any other.
TEST_F(SpeexToWavTest, EverySerialNumberDecodes)
{
    const std::string usual = Decode(Recording(), "usual.raw");
    ASSERT_FALSE(usual.empty());
    // Recording rewrites call.spx with the same samples and only a new serial, so the decoded
    // output must not change.
    EXPECT_EQ(Decode(Recording(0xFFFFFFFF), "all-ones.raw"), usual);
}

TEST_F(SpeexToWavTest, ReplacesAnExistingTargetKeepingItsPermissions)
{
    const fs::path target = folder_ / "call.wav";
    Harness::WriteFile(target, "an older conversion");
    // Mode 0640, which is not a default umask result, so the check shows the mode was carried
    // over.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const std::string wav = Decode(Recording(), "call.wav");
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // Nothing is left beside it but the input.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 2);
}

// Names that another conversion left beside the target are never taken over.
TEST_F(SpeexToWavTest, LeftoverTemporaryNamesAreSkipped)
{
    const fs::path input = Recording();
    // Creates .decoding-<pid>-0 through -9 for this process.
    for (int i = 0; i < 10; ++i)
        Harness::WriteFile(folder_ / (".decoding-" + std::to_string(getpid()) + "-" + std::to_string(i)), "left");
    EXPECT_EQ(Decode(input, "call.wav").substr(0, 4), "RIFF");
    // 10 leftovers plus call.spx and call.wav.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 12);
    // The first leftover name is untouched, so the conversion wrote somewhere else.
    EXPECT_EQ(ReadFile(folder_ / (".decoding-" + std::to_string(getpid()) + "-0")), "left");
}

// A pipe (or a device) takes the samples directly: it is neither replaced nor refused.
TEST_F(SpeexToWavTest, WritesIntoAPipe)
{
    const fs::path input = Recording();
    const std::string raw = Decode(input, "call.raw");
    // Nothing reads while SpeexToWav writes, so the whole output must fit in the pipe's buffer or
    // the write would stall.
    ASSERT_LT(raw.size(), 65536u) << "the pipe must hold it all";
    const fs::path pipe = folder_ / "pipe.raw";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // The read end is opened first and without blocking; opening a FIFO to write blocks or fails
    // until a reader exists.
    const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(SpeexToWav(pipe.c_str(), input.c_str()), SpeexToWavDone);
    testing::internal::GetCapturedStderr();
    // One byte of spare room, so any extra output would show up as a mismatch.
    std::string piped(raw.size() + 1, '\0');
    // A failed read returns −1, which is clamped to 0 and leaves an empty string.
    piped.resize(static_cast<std::size_t>(std::max<ssize_t>(read(reader, piped.data(), piped.size()), 0)));
    close(reader);
    EXPECT_EQ(piped, raw);
    // The FIFO is still there, not replaced by a regular file.
    EXPECT_TRUE(fs::is_fifo(pipe));
}

} // namespace
