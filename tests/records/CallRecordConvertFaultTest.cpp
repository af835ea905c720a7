// The conversion command of the call-record page on recordings that are not whole.
#include "app/records/CallRecordIds.h"
#include "app/records/calls/CallRecordFiles.h"
#include "app/shell/ControlIds.h"
#include "app/shell/DesktopOpen.h"
#include "standin/OggSpeex.h"
#include "standin/Random.h"
#include "standin/Synth.h"
#include "tests/records/CallPageFixture.h"
#include "tests/records/OggPackets.h"

namespace {

using namespace CallPageTest;

class CallRecordConvertFaultTest : public CallPageFixtureWithDesktop {
protected:
    // A received call of 555 with one recording under the working folder.
    static CallRecordInfo Call(int minute, const fs::path& recording)
    {
        CallRecordInfo record;
        record.type = 1;
        record.tel = L"555";
        record.datetime = L"2015-03-01 09:0" + std::to_wstring(minute) + L":00";
        record.IsRc = 1;
        record.rcCount = 1;
        record.indexRecord = minute;
        record.rcPath = Wide(recording);
        return record;
    }
};

// A recording cut short is converted as far as it can be read and listed as incomplete; one
// without sound gives no WAV file and a problem line; neither counts as converted.
TEST_F(CallRecordConvertFaultTest, IncompleteAndSilentRecordingsAreProblemsNotConversions)
{
    StartWithoutTelephone();
    Standin::Random random(5);
    // Long enough for its sound to fill several pages.
    const std::string recording = Standin::EncodeOggSpeex(Standin::Synth::Speech(random, 12.0, 8000), random.Next());
    // The header and comment packets, then the end of the stream without a sound.
    const std::vector<OggPackets::Packet> packets = OggPackets::Read(recording);
    ASSERT_GT(packets.size(), 2u);
    const std::string soundless = OggPackets::Write({packets[0], packets[1], {"", 160, true}}, 77);
    const fs::path whole = Folder() / "2015-03" / "whole.mp3";
    const fs::path cut = Folder() / "2015-03" / "cut.mp3";
    const fs::path silent = Folder() / "2015-03" / "silent.mp3";
    WriteFile(whole, recording);
    WriteFile(cut, recording.substr(0, recording.size() - 10));
    WriteFile(silent, soundless);
    json::Array index;
    index.push_back(CallRecordToJson(Call(1, whole)));
    index.push_back(CallRecordToJson(Call(2, cut)));
    index.push_back(CallRecordToJson(Call(3, silent)));
    WriteFile(Folder() / "thjl.dat", CallRecords::IndexText(index));
    CallRecord& page = ShowPage(-1);
    ASSERT_EQ(page.pcList->GetItemCount(), 3);

    const fs::path target = env.Root() / "target";
    fs::create_directories(target);
    for (int row = 0; row < 3; ++row)
        page.pcList->SetCheck(row, true);
    Modal::Hook::NextFolder(Wide(target));
    Modal::Hook::NextAnswer(DialogResult::Ok);
    Modal::Hook::NextAnswer(DialogResult::No);
    page.OnCommand(ControlId::ConvertButton);
    Drain(TaskThread::GetFileThread());

    EXPECT_EQ(
        Shown(),
        (std::vector<std::wstring>{Problem(1, L"录音文件不完整，只转换了可读部分：" + Wide(cut)) +
                                       Problem(2, L"录音文件中没有可以转换的声音，未生成 WAV 文件：" + Wide(silent)),
                                   L"转换结束，其中 2 个录音文件未能完整转换。是否要打开目标目录？"}));
    EXPECT_EQ(Message(), L"共转换 1 个录音文件，不完整的个数：1，未能转换的个数：1");
    const std::string wholeWav = ReadFile(target / "whole.wav");
    const std::string cutWav = ReadFile(target / "cut.wav");
    EXPECT_GT(cutWav.size(), 44u);
    EXPECT_LT(cutWav.size(), wholeWav.size());
    EXPECT_FALSE(fs::exists(target / "silent.wav"));
}

} // namespace
