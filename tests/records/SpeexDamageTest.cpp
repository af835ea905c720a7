#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "app/records/speex/DecodeMessages.h"
#include "app/records/speex/DecoderSetup.h"
#include "app/records/speex/SpeexToWav.h"
#include "harness/Files.h"
#include "harness/SpeexTools.h"
#include "harness/TempEnvironment.h"
#include "standin/OggSpeex.h"
#include "tests/records/OggPackets.h"

namespace fs = std::filesystem;
using Harness::ReadFile;
using Harness::WriteFile;

namespace {

// Offsets of the Speex header's fields that a hostile file would lie in.
constexpr std::size_t VersionIdField = 28;
constexpr std::size_t RateField = 36;
constexpr std::size_t ModeField = 40;
constexpr std::size_t BitstreamVersionField = 44;
constexpr std::size_t ChannelsField = 48;
constexpr std::size_t FramesPerPacketField = 64;
constexpr std::size_t ExtraHeadersField = 68;
constexpr std::uint32_t Serial = 0x2B0C;

class DamageTest : public testing::Test {
protected:
    DamageTest() { fs::create_directory(folder_); }

    // Decodes `file` into `name` and returns the result; the messages are kept.
    int Decode(const std::string& file, const std::string& name)
    {
        WriteFile(input_, file);
        KeepForSanitizers(file);
        testing::internal::CaptureStderr();
        const int result = SpeexToWav((folder_ / name).c_str(), input_.c_str());
        messages_ = testing::internal::GetCapturedStderr();
        return result;
    }

    // The samples that decode are speexdec's, to the byte, and the WAV form of the same input has
    // the sizes of what it holds; both give `whole` (SpeexToWavDone, or SpeexToWavCutShort for a
    // stream without its end). When speexdec finds a Speex stream but no audio, nothing is
    // written; when it finds no Speex stream, neither does the decoder.
    void ExpectDecodedLikeSpeexdec(const std::string& file, int whole = SpeexToWavDone)
    {
        const fs::path reference = folder_ / "ref.raw";
        fs::remove(reference);
        WriteFile(input_, file);
        SpeexTools::Speexdec(input_, reference);
        const bool speex = fs::exists(reference);
        const bool audio = speex && fs::file_size(reference) > 0;
        const int expected = audio ? whole : speex ? SpeexToWavNoAudio : SpeexToWavDone;
        for (const char* name : {"out.raw", "out.wav"}) {
            SCOPED_TRACE(name);
            ASSERT_EQ(Decode(file, name), expected) << messages_;
            EXPECT_EQ(fs::exists(folder_ / name), audio);
            if (!audio)
                continue;
            const std::string output = ReadFile(folder_ / name);
            if (std::string(name) == "out.raw") {
                EXPECT_EQ(output, ReadFile(reference));
                continue;
            }
            ASSERT_GE(output.size(), 44u);
            const std::string data = output.substr(44);
            EXPECT_EQ(data, ReadFile(reference));
            std::string sizes(8, '\0');
            OggPackets::PutLE32(sizes, 0, static_cast<std::int32_t>(data.size() + 36));
            OggPackets::PutLE32(sizes, 4, static_cast<std::int32_t>(data.size()));
            EXPECT_EQ(output.substr(4, 4) + output.substr(40, 4), sizes);
        }
        fs::remove(folder_ / "out.raw");
        fs::remove(folder_ / "out.wav");
        ExpectOnlyInputLeft();
    }

    // A failure: a message, the failure result, and nothing under the target's name or beside it.
    void ExpectRefused(const std::string& file, const std::string& message)
    {
        for (const char* name : {"out.wav", "out.raw"}) {
            EXPECT_EQ(Decode(file, name), SpeexToWavFailed) << name;
            EXPECT_NE(messages_.find(message), std::string::npos) << messages_;
            EXPECT_FALSE(fs::exists(folder_ / name));
        }
        ExpectOnlyInputLeft();
    }

    // The fuzz target runs every damaged file once more under the sanitizers: with
    // KESTRINE_SPEEX_DAMAGED_DIR set, each is kept there in its input form (form byte 2: the file
    // as it is, decoded to WAV).
    static void KeepForSanitizers(const std::string& file)
    {
        static int count = 0;
        if (const char* folder = std::getenv("KESTRINE_SPEEX_DAMAGED_DIR")) {
            fs::create_directories(folder);
            const std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
            WriteFile(fs::path(folder) / (name + "-" + std::to_string(++count)), '\x02' + file);
        }
    }

    void ExpectOnlyInputLeft()
    {
        for (const auto& entry : fs::directory_iterator(folder_))
            EXPECT_TRUE(entry.path() == input_ || entry.path().filename() == "ref.raw") << entry.path();
    }

    Harness::TempEnvironment env_;
    const fs::path folder_ = env_.Root() / "work";
    const fs::path input_ = folder_ / "input.spx";
    std::string messages_;
};

std::string TelephoneRecording(double seconds = 2.0)
{
    return Standin::EncodeOggSpeex(SpeexTools::Voice(3, seconds, 8000, 1), Serial, 4);
}

std::string EncodedBySpeexenc(const fs::path& folder, const char* name, int rate, int channels,
                              const std::vector<std::string>& options)
{
    const fs::path file = folder / name;
    SpeexTools::Encode(SpeexTools::Voice(11, 2.3, rate, channels), rate, channels, options, file);
    std::string bytes = ReadFile(file);
    fs::remove(file);
    return bytes;
}

// Cut anywhere, a recording has lost its last page: what decodes is kept, as speexdec keeps it, and
// the result says the file was cut short (a cut that leaves no whole Speex header is no Speex file
// at all; one that leaves no audio writes nothing). A byte changed anywhere breaks its page's
// checksum, so that page is lost and the rest decodes on as in speexdec; losing the last page
// cuts the file short.
TEST_F(DamageTest, CutFilesKeepWhatDecodesAndFlippedFilesDecodeWhatIsLeft)
{
    const std::vector<std::pair<const char*, std::string>> files{
        {"telephone", TelephoneRecording()},
        {"narrowband 10 frames vbr", EncodedBySpeexenc(folder_, "a.spx", 8000, 1, {"-n", "--nframes", "10", "--vbr"})},
        {"wideband stereo 3 frames", EncodedBySpeexenc(folder_, "b.spx", 16000, 2, {"-w", "--nframes", "3"})},
        {"skeleton first", EncodedBySpeexenc(folder_, "c.spx", 8000, 1, {"-n", "--skeleton"})},
    };
    for (const auto& [name, file] : files) {
        const std::size_t lastPage = file.rfind("OggS");
        std::vector<std::size_t> points{0, 1, 4, 14, 22, 26, 27, 28, 60, 107, 108, 120, 160, 200};
        for (int eighth = 1; eighth < 8; ++eighth)
            points.push_back(file.size() * eighth / 8 + eighth);
        points.push_back(file.size() - 1);
        for (const std::size_t point : points) {
            SCOPED_TRACE(std::string(name) + " at " + std::to_string(point));
            ExpectDecodedLikeSpeexdec(file.substr(0, point), SpeexToWavCutShort);
            std::string flipped = file;
            flipped[point] = static_cast<char>(flipped[point] ^ (1 << (point % 8)));
            ExpectDecodedLikeSpeexdec(flipped, point >= lastPage ? SpeexToWavCutShort : SpeexToWavDone);
        }
    }
}

// A Speex stream whose audio packets give no samples is no recording: nothing is written, and
// a file already under the target's name stays.
TEST_F(DamageTest, AStreamWithoutAudioWritesNothing)
{
    const std::vector<OggPackets::Packet> headers = OggPackets::Read(TelephoneRecording(0.5));
    ASSERT_GT(headers.size(), 2u);
    const std::vector<OggPackets::Packet> silent{headers[0], headers[1], {"", 320, true}};
    const std::vector<OggPackets::Packet> headersOnly{headers[0], {headers[1].bytes, 0, true}};
    for (const std::string& file : {OggPackets::Write(silent, Serial), OggPackets::Write(headersOnly, Serial)}) {
        for (const char* name : {"out.wav", "out.raw"}) {
            WriteFile(folder_ / name, "kept");
            EXPECT_EQ(Decode(file, name), SpeexToWavNoAudio) << name;
            EXPECT_NE(messages_.find(SpeexDecode::Message::NoAudio), std::string::npos) << messages_;
            EXPECT_EQ(ReadFile(folder_ / name), "kept");
            fs::remove(folder_ / name);
        }
        ExpectDecodedLikeSpeexdec(file);
    }
}

std::string WithHeaderField(std::size_t offset, std::int32_t value, std::vector<OggPackets::Packet> packets = {})
{
    if (packets.empty())
        packets = OggPackets::Read(TelephoneRecording());
    OggPackets::PutLE32(packets.front().bytes, offset, value);
    return OggPackets::Write(packets, Serial);
}

// What a header may claim within its bounds decodes as speexdec decodes it: any channel count but
// one is stereo, 0 frames a packet is one, extra headers swallow that many packets.
TEST_F(DamageTest, HeaderClaimsWithinBoundsDecode)
{
    const auto stereo = OggPackets::Read(EncodedBySpeexenc(folder_, "s.spx", 8000, 2, {"-n", "--nframes", "2"}));
    const struct {
        const char* name;
        std::string file;
    } cases[]{
        {"five channels", WithHeaderField(ChannelsField, 5, stereo)},
        {"no channels", WithHeaderField(ChannelsField, 0)},
        {"no frames per packet", WithHeaderField(FramesPerPacketField, 0)},
        {"most frames per packet", WithHeaderField(FramesPerPacketField, SpeexDecode::MaxFramesPerPacket)},
        {"two extra headers", WithHeaderField(ExtraHeadersField, 2)},
        // More extra headers than the stream has packets: the stream ends inside its headers.
        {"most extra headers", WithHeaderField(ExtraHeadersField, SpeexDecode::MaxExtraHeaders)},
        {"rate 0", WithHeaderField(RateField, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectDecodedLikeSpeexdec(c.file);
    }
}

TEST_F(DamageTest, HostileOrUnusableHeadersAreRefused)
{
    auto cutHeader = OggPackets::Read(TelephoneRecording());
    cutHeader.front().bytes.resize(60);
    const struct {
        const char* name;
        std::string file;
        const char* message;
    } cases[]{
        {"frames per packet above the bound",
         WithHeaderField(FramesPerPacketField, SpeexDecode::MaxFramesPerPacket + 1),
         "Header claims 65 frames per packet (0 to 64 allowed): corrupted header?\n"},
        {"negative frames per packet", WithHeaderField(FramesPerPacketField, -1), "claims -1 frames per packet"},
        {"absurd frames per packet", WithHeaderField(FramesPerPacketField, 0x7FFFFFFF), "frames per packet"},
        {"extra headers above the bound", WithHeaderField(ExtraHeadersField, SpeexDecode::MaxExtraHeaders + 1),
         "Header claims 65 extra headers (0 to 64 allowed): corrupted header?\n"},
        {"negative extra headers", WithHeaderField(ExtraHeadersField, -7), "claims -7 extra headers"},
        {"unknown mode", WithHeaderField(ModeField, 3), "Cannot read header\n"},
        {"short header", OggPackets::Write(cutHeader, Serial), "Cannot read header\n"},
        {"bit-stream version 2", WithHeaderField(VersionIdField, 2),
         "This file was encoded with Speex bit-stream version 2, which I don't know how to decode\n"},
        {"newer mode", WithHeaderField(BitstreamVersionField, 5),
         "The file was encoded with a newer version of Speex. You need to upgrade in order to play it.\n"},
        {"older mode", WithHeaderField(BitstreamVersionField, 3),
         "The file was encoded with an older version of Speex. You would need to downgrade the version in order to "
         "play it.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectRefused(c.file, c.message);
    }
}

// The bit reader holds 2000 bytes: a packet of that size decodes, a larger one ends the decoding,
// and the file that was already under the target's name stays as it was.
TEST_F(DamageTest, PacketLargerThanTheBuffersIsRefused)
{
    auto packets = OggPackets::Read(TelephoneRecording());
    ASSERT_GT(packets.size(), 20u);
    packets[10].bytes.resize(2000, '\0');
    ExpectDecodedLikeSpeexdec(OggPackets::Write(packets, Serial));

    packets[10].bytes.resize(2001, '\0');
    const fs::path target = folder_ / "out.wav";
    WriteFile(target, "kept");
    EXPECT_EQ(Decode(OggPackets::Write(packets, Serial), "out.wav"), SpeexToWavFailed);
    EXPECT_NE(messages_.find("Packet of 2001 bytes is larger than 2000: corrupted stream?\n"), std::string::npos);
    EXPECT_EQ(ReadFile(target), "kept");
    fs::remove(target);
    ExpectOnlyInputLeft();
}

TEST_F(DamageTest, InputsWithoutSpeexMakeNoOutput)
{
    const std::vector<OggPackets::Packet> other{
        {"OpusHead\x01\x01", 0, false}, {"OpusTags", 0, false}, {std::string(40, 'x'), 960, true}};
    for (const std::string& file : {std::string(), OggPackets::Write(other, Serial), std::string(5000, 'S')}) {
        EXPECT_EQ(Decode(file, "out.wav"), SpeexToWavDone);
        EXPECT_EQ(messages_, "This doesn't look like a Speex file\n");
        EXPECT_FALSE(fs::exists(folder_ / "out.wav"));
    }
}

TEST_F(DamageTest, UnreadableInputsFail)
{
    const fs::path output = folder_ / "out.wav";
    for (const fs::path& input : {folder_ / "missing.spx", folder_}) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(SpeexToWav(output.c_str(), input.c_str()), SpeexToWavFailed) << input;
        EXPECT_NE(testing::internal::GetCapturedStderr().find(input.string() + ": "), std::string::npos);
        EXPECT_FALSE(fs::exists(output));
    }
}

TEST_F(DamageTest, UnwritableTargetsFail)
{
    fs::create_directory(folder_ / "taken.wav");
    for (const fs::path& name : {fs::path("no-such-folder/out.wav"), fs::path("taken.wav")}) {
        EXPECT_EQ(Decode(TelephoneRecording(0.5), name.string()), SpeexToWavFailed) << name;
        EXPECT_NE(messages_.find((folder_ / name).string() + ": "), std::string::npos) << messages_;
    }
    EXPECT_TRUE(fs::is_directory(folder_ / "taken.wav"));
    fs::remove(folder_ / "taken.wav");
    ExpectOnlyInputLeft();
}

// A full disk (here: a file-size limit) fails the conversion instead of leaving half a WAV.
TEST_F(DamageTest, WriteFailureLeavesNothing)
{
    const std::string recording = TelephoneRecording(3.0);
    WriteFile(input_, recording);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    const rlimit small{16 * 1024, limit.rlim_max};
    setrlimit(RLIMIT_FSIZE, &small);
    testing::internal::CaptureStderr();
    const int result = SpeexToWav((folder_ / "out.wav").c_str(), input_.c_str());
    messages_ = testing::internal::GetCapturedStderr();
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, previous);

    EXPECT_EQ(result, SpeexToWavFailed);
    EXPECT_NE(messages_.find((folder_ / "out.wav").string() + ": File too large\n"), std::string::npos) << messages_;
    ExpectOnlyInputLeft();
}

std::string CommentPacket(const std::string& vendor, const std::vector<std::string>& comments,
                          std::optional<std::int32_t> count = {})
{
    std::string packet(4, '\0');
    OggPackets::PutLE32(packet, 0, static_cast<std::int32_t>(vendor.size()));
    packet += vendor + std::string(4, '\0');
    OggPackets::PutLE32(packet, packet.size() - 4, count.value_or(static_cast<std::int32_t>(comments.size())));
    for (const std::string& comment : comments) {
        packet += std::string(4, '\0');
        OggPackets::PutLE32(packet, packet.size() - 4, static_cast<std::int32_t>(comment.size()));
        packet += comment;
    }
    return packet;
}

std::string WithLength(std::string packet, std::size_t offset, std::int32_t length)
{
    OggPackets::PutLE32(packet, offset, length);
    return packet;
}

TEST(StreamComments, ShowsWhatThePacketHoldsAndNoMore)
{
    const std::string good = CommentPacket("vendor", {"TITLE=call", "", "AUTHOR=me"});
    const std::string bad = "Invalid/corrupted comments\n";
    const struct {
        const char* name;
        std::string packet;
        std::string shown;
    } cases[]{
        {"vendor and comments", good, "vendor\nTITLE=call\n\nAUTHOR=me\n"},
        {"shorter than 8 bytes", good.substr(0, 7), bad},
        {"negative vendor length", WithLength(good, 0, -1), bad},
        {"vendor past the end", WithLength(good, 0, static_cast<std::int32_t>(good.size())), bad},
        {"no room for the count", CommentPacket("vendor", {}).substr(0, 10), "vendor\n" + bad},
        {"no comments", CommentPacket("vendor", {}), "vendor\n"},
        {"negative count", CommentPacket("vendor", {"A=1"}, -3), "vendor\n"},
        {"more comments counted than held", CommentPacket("v", {"A=1", "B=2"}, 3), "v\nA=1\nB=2\n" + bad},
        {"huge count", CommentPacket("v", {"A=1"}, 0x7FFFFFFF), "v\nA=1\n" + bad},
        {"comment past the end", WithLength(CommentPacket("v", {"A=1"}), 9, 4), "v\n" + bad},
        {"negative comment length", WithLength(CommentPacket("v", {"A=1"}), 9, -4), "v\n" + bad},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        SpeexDecode::ShowStreamComments(reinterpret_cast<const unsigned char*>(c.packet.data()), c.packet.size());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.shown) << c.name;
    }
}

} // namespace
