// The sample telephone: deterministic, realistic, and its media files real.
#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>
#include <ogg/ogg.h>
#include <set>
#include <speex/speex.h>
#include <speex/speex_header.h>

#include "standin/SampleData.h"
#include "standin/Sound.h"
#include "util/StringOp.h"

namespace StandinTest {
namespace {

using Standin::CallRecord;
using Standin::CallType::LocalRecording;
using Standin::CallType::VoiceMessage;

const Standin::PhoneContent& Sample()
{
    // Built once on first use with default options and shared by every test below; the tests only
    // read it.
    static const Standin::PhoneContent content = Standin::MakeSample({});
    return content;
}

struct SpeexFacts {
    int rate = 0;
    int channels = 0;
    // Starts at -1 so that a file without a readable header cannot pass the check for mode 0.
    int mode = -1;
    long decodedSamples = 0;
    bool endOfStream = false;
};

// Reads an Ogg Speex file as a player would: header packet, comment packet, then audio.
SpeexFacts DecodeOggSpeex(const std::string& bytes)
{
    // Hands the whole file to the sync layer at once. It follows the stream of the first page's
    // serial number. Packet 0 is the header, packet 1 is the comment and is skipped, and from
    // packet 2 on the packets are audio.
    SpeexFacts facts;
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* buffer = ogg_sync_buffer(&sync, static_cast<long>(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), buffer);
    ogg_sync_wrote(&sync, static_cast<long>(bytes.size()));
    ogg_stream_state stream;
    bool streamReady = false;
    void* decoder = nullptr;
    int frameSize = 0;
    SpeexBits bits;
    speex_bits_init(&bits);
    long packets = 0;
    ogg_page page;
    while (ogg_sync_pageout(&sync, &page) == 1) {
        if (!streamReady) {
            ogg_stream_init(&stream, ogg_page_serialno(&page));
            streamReady = true;
        }
        ogg_stream_pagein(&stream, &page);
        ogg_packet packet;
        while (ogg_stream_packetout(&stream, &packet) == 1) {
            if (packets == 0) {
                SpeexHeader* header =
                    speex_packet_to_header(reinterpret_cast<char*>(packet.packet), static_cast<int>(packet.bytes));
                // Leaves the decoder null, so no audio is decoded and the facts keep their
                // defaults.
                if (header == nullptr)
                    break;
                facts.rate = header->rate;
                facts.channels = header->nb_channels;
                facts.mode = header->mode;
                decoder = speex_decoder_init(speex_lib_get_mode(header->mode));
                speex_decoder_ctl(decoder, SPEEX_GET_FRAME_SIZE, &frameSize);
                speex_header_free(header);
            } else if (packets >= 2 && decoder) {
                speex_bits_read_from(&bits, reinterpret_cast<char*>(packet.packet), static_cast<int>(packet.bytes));
                // Room for one decoded frame of samples.
                spx_int16_t out[2000];
                // speex_decode_int returns 0 for each frame it decodes and stops at the end of the
                // packet's bits. At 8000 Hz, a 3-second recording must give between 24000 and
                // 31999 samples.
                while (speex_decode_int(decoder, &bits, out) == 0)
                    facts.decodedSamples += frameSize;
                facts.endOfStream = facts.endOfStream || packet.e_o_s;
            }
            ++packets;
        }
    }
    // Each state that was opened is closed, whether or not decoding succeeded.
    if (decoder)
        speex_decoder_destroy(decoder);
    speex_bits_destroy(&bits);
    if (streamReady)
        ogg_stream_clear(&stream);
    ogg_sync_clear(&sync);
    return facts;
}

struct JpegErrors {
    // base comes first, so the err pointer libjpeg holds can be cast back to JpegErrors.
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

void OnJpegError(j_common_ptr info)
{
    // Replaces libjpeg's default error_exit, which ends the process, with a jump back into
    // DecodeJpeg.
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1);
}

// Width and height of a JPEG that libjpeg decodes whole; 0 x 0 when it cannot.
std::pair<int, int> DecodeJpeg(const std::string& bytes)
{
    jpeg_decompress_struct info{};
    JpegErrors errors{};
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = OnJpegError;
    // setjmp returns nonzero only after OnJpegError has jumped here; the half-built decompressor
    // is destroyed and 0 x 0 is reported.
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return {0, 0};
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    std::vector<unsigned char> row(info.output_width * info.output_components);
    // Every scanline is read, so damaged data later in the file also fails, not only a bad header.
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[] = {row.data()};
        jpeg_read_scanlines(&info, rows, 1);
    }
    // The size is copied before finishing, because finishing can still fail and jump away.
    const std::pair<int, int> size{static_cast<int>(info.output_width), static_cast<int>(info.output_height)};
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return size;
}

TEST(SampleTest, SameSeedGivesTheSameTelephoneAndAnotherSeedAnother)
{
    const Standin::PhoneContent again = Standin::MakeSample({});
    EXPECT_EQ(again.cards, Sample().cards);
    EXPECT_EQ(again.directory, Sample().directory);
    EXPECT_EQ(again.recordingFiles, Sample().recordingFiles);
    EXPECT_EQ(again.pictures, Sample().pictures);
    EXPECT_EQ(again.ringtones, Sample().ringtones);
    Standin::SampleOptions other;
    // Only the seed changes, and the cards alone are compared to show that it matters.
    other.seed = 2;
    EXPECT_NE(Standin::MakeSample(other).cards, Sample().cards);
}

TEST(SampleTest, PhoneBookAndDirectoryLookReal)
{
    const Standin::PhoneContent& content = Sample();
    ASSERT_EQ(content.cards.size(), 300u);
    std::set<std::string> names;
    for (const Standin::Card& card : content.cards) {
        const std::wstring name = Util::Text::StringOp::ToUnicode(card.name);
        ASSERT_GE(name.size(), 2u);
        EXPECT_GE(name[0], 0x4E00); // a Chinese character
        // Converting to wide text and back must give the same bytes, so every name survives the
        // program's conversions.
        EXPECT_EQ(Util::Text::StringOp::FromUnicode(name), card.name);
        EXPECT_GE(card.tel.size(), 11u);
        names.insert(card.name);
    }
    // More than 250 different names among 300 cards: repeats are allowed but rare.
    EXPECT_GT(names.size(), 250u);
    ASSERT_EQ(content.directory.size(), 180u);
    std::set<std::string> levels1, levels2, levels3;
    for (const Standin::DirectoryEntry& entry : content.directory) {
        levels1.insert(entry.department1);
        // The second level is keyed together with the first, so one name under two first levels
        // counts twice.
        levels2.insert(entry.department1 + "/" + entry.department2);
        if (!entry.department3.empty())
            levels3.insert(entry.department3);
        EXPECT_EQ(entry.mobilestelephone.size(), 11u);
    }
    EXPECT_GE(levels1.size(), 3u);
    EXPECT_GT(levels2.size(), levels1.size());
    EXPECT_GT(levels3.size(), levels2.size() / 2);
}

TEST(SampleTest, CallRecordsOfEveryTypeWithRealSpeexRecordings)
{
    const Standin::PhoneContent& content = Sample();
    std::set<int> types, indexes;
    std::size_t recordings = 0;
    for (const CallRecord& record : content.calls) {
        types.insert(record.type);
        indexes.insert(record.indexRecord);
        // Voice messages and local recordings each have exactly one recording.
        if (record.type == VoiceMessage || record.type == LocalRecording) {
            EXPECT_EQ(record.recordings.size(), 1u);
        }
        for (const Standin::Recording& recording : record.recordings) {
            ++recordings;
            const auto file = content.recordingFiles.find(recording.path);
            ASSERT_NE(file, content.recordingFiles.end()) << recording.path;
            const SpeexFacts facts = DecodeOggSpeex(file->second);
            EXPECT_EQ(facts.rate, 8000);
            EXPECT_EQ(facts.channels, 1);
            EXPECT_EQ(facts.mode, 0); // narrowband
            EXPECT_TRUE(facts.endOfStream);
            // Decoded length must fall within one second past the stated duration.
            EXPECT_GE(facts.decodedSamples, recording.duration * 8000L) << recording.path;
            EXPECT_LT(facts.decodedSamples, (recording.duration + 1) * 8000L) << recording.path;
            // The file name tells start time, number and kind; the first recording starts with the call.
            const std::string name = recording.path.substr(recording.path.rfind('/') + 1);
            std::string start = record.datetime;
            // The call's datetime, with positions 10, 13 and 16 replaced, gives the 19-character
            // prefix the first recording's file name must start with.
            start[10] = '_';
            start[13] = start[16] = '-';
            // Compares addresses to tell the record's first recording from the others.
            if (&recording == &record.recordings.front()) {
                EXPECT_EQ(name.substr(0, 19), start) << name;
            } else {
                // Later recordings start strictly after the call. A string comparison works
                // because the prefixes have the same fixed width.
                EXPECT_GT(name.substr(0, 19), start) << name;
            }
            // Type 0 is tagged out, 1 in and 4 msg; every other type falls to loc.
            const char* tag = record.type == 0 ? "-out.mp3"
                : record.type == 1             ? "-in.mp3"
                : record.type == 4             ? "-msg.mp3"
                                               : "-loc.mp3";
            EXPECT_NE(name.find(tag), std::string::npos) << name;
            if (record.type != LocalRecording) {
                // The telephone number follows the 19-character start and one separator, from
                // index 20; local recordings are not checked for it.
                EXPECT_EQ(name.substr(20, record.tel.size()), record.tel);
            }
            // Seven characters name the folder the program files it under.
            const std::string folder = recording.path.substr(0, recording.path.rfind('/'));
            EXPECT_EQ(folder.size() - folder.rfind('/') - 1, 7u);
        }
    }
    EXPECT_EQ(types, (std::set<int>{0, 1, 2, 3, 4, 5}));
    // No two records share an indexRecord.
    EXPECT_EQ(indexes.size(), content.calls.size());
    EXPECT_GE(recordings, 20u);
    // Every path was found in the map, so equal counts mean no file goes unused unless two
    // recordings share a path.
    EXPECT_EQ(recordings, content.recordingFiles.size());
}

TEST(SampleTest, RingtonesAndPicturesAreRealFiles)
{
    const Standin::PhoneContent& content = Sample();
    ASSERT_EQ(content.ringtones.size(), 4u);
    for (const auto& [name, bytes] : content.ringtones) {
        // The sound duration must be readable from the file's bytes and be at least seven seconds.
        const std::optional<int> seconds = Standin::Sound::DurationSeconds(bytes);
        ASSERT_TRUE(seconds.has_value()) << name;
        EXPECT_GE(*seconds, 7);
    }
    const std::string classic = Util::Text::StringOp::FromUnicode(L"经典铃声.wav");
    ASSERT_EQ(content.ringtones.count(classic), 1u);
    // The classic ringtone is a WAV file, so its bytes start with the RIFF header.
    EXPECT_EQ(content.ringtones.at(classic).substr(0, 4), "RIFF");
    ASSERT_EQ(content.pictures.size(), 4u);
    for (const auto& [name, bytes] : content.pictures)
        EXPECT_EQ(DecodeJpeg(bytes), (std::pair<int, int>{320, 240}));
}

} // namespace
} // namespace StandinTest
