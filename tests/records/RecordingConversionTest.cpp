#include "app/records/convert/RecordingConversion.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/records/speex/SpeexToWav.h"
#include "harness/Files.h"
#include "harness/SpeexTools.h"
#include "harness/TempEnvironment.h"
#include "standin/OggSpeex.h"
#include "standin/Random.h"
#include "standin/Synth.h"
#include "util/StringOp.h"

namespace {

namespace fs = std::filesystem;
using CallRecords::Conversion;
using CallRecords::ConversionResult;
using Harness::ReadFile;
using Harness::WriteFile;

class RecordingConversionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Standin::Random random(7);
        recording = source / "2015-03" / "2015-03-01_09-00-00_555-in.mp3";
        fs::create_directories(recording.parent_path());
        WriteFile(recording, Standin::EncodeOggSpeex(Standin::Synth::Speech(random, 1.5, 8000), random.Next()));
        fs::create_directories(target);
    }

    static Conversion Of(const fs::path& from, const fs::path& to)
    {
        return {Util::Text::StringOp::FromUTF8(from.string()), Util::Text::StringOp::FromUTF8(to.string())};
    }

    // What the decoder itself makes of the file.
    std::string Decoded(const fs::path& file) const
    {
        const fs::path wav = env.Root() / "reference.wav";
        EXPECT_EQ(SpeexToWav(wav.c_str(), file.c_str()), SpeexToWavDone);
        return ReadFile(wav);
    }

    Harness::TempEnvironment env;
    fs::path source = env.Root() / "work";
    fs::path target = env.Root() / "目标";
    fs::path recording;
};

TEST_F(RecordingConversionTest, ARecordingBecomesTheDecodersWavAlsoOverAnOldOne)
{
    const fs::path wav = target / "2015-03-01_09-00-00_555-in.wav";
    EXPECT_EQ(CallRecords::Convert(Of(recording, wav)), ConversionResult::Converted);
    const std::string first = ReadFile(wav);
    EXPECT_EQ(first, Decoded(recording));
    EXPECT_GT(first.size(), 44u);
    WriteFile(wav, "an older file");
    EXPECT_EQ(CallRecords::Convert(Of(recording, wav)), ConversionResult::Converted);
    EXPECT_EQ(ReadFile(wav), first);
}

TEST_F(RecordingConversionTest, WhatCannotBeConvertedSaysWhyAndLeavesFilesAsTheyWere)
{
    // Missing source.
    EXPECT_EQ(CallRecords::Convert(Of(source / "gone.mp3", target / "gone.wav")), ConversionResult::SourceMissing);
    EXPECT_FALSE(fs::exists(target / "gone.wav"));

    // A recording already named .wav in the target folder would be its own target.
    const fs::path own = target / "own.wav";
    fs::copy_file(recording, own);
    EXPECT_EQ(CallRecords::Convert(Of(own, own)), ConversionResult::TargetIsSource);
    EXPECT_EQ(ReadFile(own), ReadFile(recording));

    // The target cannot be created.
    EXPECT_EQ(CallRecords::Convert(Of(recording, target / "no folder" / "x.wav")), ConversionResult::DecoderFailed);

    // No Speex stream: nothing is written, and an old file of that name stays.
    const fs::path text = source / "notes.mp3";
    WriteFile(text, "not a recording");
    const fs::path old = target / "notes.wav";
    WriteFile(old, "kept");
    EXPECT_EQ(CallRecords::Convert(Of(text, old)), ConversionResult::NoSpeexStream);
    EXPECT_EQ(ReadFile(old), "kept");
    EXPECT_EQ(CallRecords::Convert(Of(text, target / "new.wav")), ConversionResult::NoSpeexStream);
    EXPECT_FALSE(fs::exists(target / "new.wav"));
}

// A recording cut short is converted as far as it goes and said to be incomplete; one without
// sound gives no WAV file, and an old file of that name stays.
TEST_F(RecordingConversionTest, IncompleteAndSilentRecordingsAreToldApart)
{
    // Long enough for its sound to fill several pages; cut inside the last.
    Standin::Random random(11);
    const std::string whole = Standin::EncodeOggSpeex(Standin::Synth::Speech(random, 12.0, 8000), random.Next());
    const fs::path longer = source / "long.mp3";
    WriteFile(longer, whole);
    const fs::path cut = source / "cut.mp3";
    WriteFile(cut, whole.substr(0, whole.size() - 10));
    const fs::path cutWav = target / "cut.wav";
    EXPECT_EQ(CallRecords::Convert(Of(cut, cutWav)), ConversionResult::CutShort);
    const std::string part = ReadFile(cutWav);
    EXPECT_GT(part.size(), 44u);
    EXPECT_LT(part.size(), Decoded(longer).size());

    // The header and comment pages alone: a Speex stream without a sound in it.
    std::size_t audio = 0;
    for (int page = 0; page < 2; ++page)
        audio = whole.find("OggS", audio + 1);
    ASSERT_NE(audio, std::string::npos);
    const fs::path silent = source / "silent.mp3";
    WriteFile(silent, whole.substr(0, audio));
    const fs::path old = target / "silent.wav";
    WriteFile(old, "kept");
    EXPECT_EQ(CallRecords::Convert(Of(silent, old)), ConversionResult::NoAudio);
    EXPECT_TRUE(ReadFile(old) == "kept");
}

} // namespace
