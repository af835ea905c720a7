// The call-record page's play, convert and export commands on the offscreen platform.
#include <QComboBox>
#include <QTabWidget>

#include <algorithm>
#include <optional>

#include "app/records/CallRecordIds.h"
#include "app/records/RecordPlay.h"
#include "app/records/calls/CallRecordFiles.h"
#include "app/records/speex/SpeexToWav.h"
#include "app/shell/DesktopOpen.h"
#include "app/shell/Settings.h"
#include "standin/OggSpeex.h"
#include "standin/Random.h"
#include "standin/Synth.h"
#include "tests/records/CallPageFixture.h"

namespace {

using namespace CallPageTest;
using Paths = std::vector<std::wstring>;

// Builds a record with a fixed 40-second duration. IsRc and rcCount are 1 whenever rcPath is
// non-empty, even when rcPath joins several paths with ';', and 0 when it is empty.
CallRecordInfo Call(int type, const std::wstring& name, const std::wstring& tel, const std::wstring& datetime,
                    const std::wstring& rcPath)
{
    CallRecordInfo record;
    record.type = type;
    record.name = name;
    record.tel = tel;
    record.datetime = datetime;
    record.duration = 40;
    record.IsRc = rcPath.empty() ? 0 : 1;
    record.rcCount = rcPath.empty() ? 0 : 1;
    record.rcPath = rcPath;
    return record;
}

// Each test builds recordings and an index in the working folder, shows the page and drives its
// commands. Dialogs are answered through the queued Modal hooks, and the results are read back
// from the shown texts, the progress message and DesktopOpen.
class CallRecordCommandsTest : public CallPageFixtureWithDesktop {
protected:
    // A recording as the telephone makes them, under the working folder.
    fs::path Recording(const std::string& relative) const
    {
        const fs::path path = Folder() / relative;
        // The seed is the length of the relative path, so a given name gives the same Ogg Speex
        // bytes on every run. The content is Speex whatever the ".mp3" extension says.
        Standin::Random random(static_cast<std::uint32_t>(relative.size()));
        WriteFile(path, Standin::EncodeOggSpeex(Standin::Synth::Speech(random, 1.0, 8000), random.Next()));
        return path;
    }

    // Writes the index and the CSV files of these records into the working folder.
    void SaveIndex(const std::vector<CallRecordInfo>& records) const
    {
        json::Array index;
        for (const CallRecordInfo& record : records)
            index.push_back(CallRecordToJson(record));
        // The report must show the index written and no CSV left unwritten; otherwise the sample
        // the later checks depend on is incomplete.
        const CallRecords::SaveReport report = SaveCallRecordFiles(Wide(Folder()), index);
        ASSERT_TRUE(report.indexWritten);
        ASSERT_TRUE(report.unwrittenCsvFiles.empty());
    }

    // All records: a received call with two recordings, a dialled call with one, a missed call
    // without, a local recording, and an entry without start time for two files by day.
    // Received, dialled and missed each have a tab of their own; the local tab lists the local
    // recording and the two files.
    CallRecord& ShowSample()
    {
        // With no telephone, the page shows only what the saved index and files hold.
        StartWithoutTelephone();
        first = Recording("2015-03/2015-03-01_09-00-00_13800000001-in.mp3");
        second = Recording("2015-03/2015-03-01_09-01-00_13800000001-in.mp3");
        dialled = Recording("2015-03/2015-03-02_10-00-00_13900000002-out.mp3");
        local = Recording("2015-03/2015-03-04_09-10-11_0000-loc.mp3");
        // The two by-day files sit in folders named by their day, with a space between the date
        // and a dashed time. The type 4 entry below points at them under "/old".
        byDay = Recording("2015-03-05/2015-03-05 10-00-00.mp3");
        byDayToo = Recording("2015-03-06/2015-03-06 11-00-00.mp3");
        // The type 4 entry's first path carries "@42". The play test shows it reaches the player
        // without that suffix. The conversion test shows both files are found in this working
        // folder's day folders.
        SaveIndex({
            Call(1, L"张三", L"13800000001", L"2015-03-01 09:00:00", Wide(first) + L";" + Wide(second)),
            Call(0, L"李四", L"13900000002", L"2015-03-02 10:00:00", Wide(dialled)),
            Call(2, L"", L"02155501234", L"2015-03-03 11:00:00", L""),
            Call(5, L"2015-03-04_09-10-11_0000-loc.mp3", L"", L"2015-03-04 09:10:11", Wide(local)),
            Call(4, L"王五", L"555", L"",
                 L"/old/2015-03-05/2015-03-05 10-00-00.mp3@42;/old/2015-03-06/2015-03-06 11-00-00.mp3"),
        });
        CallRecord& page = ShowPage(-1);
        // Each of the five records is one row of the all-records list. The local list has three
        // rows: the local recording plus the two by-day files.
        EXPECT_EQ(page.pcList->GetItemCount(), 5);
        EXPECT_EQ(page.localList->GetItemCount(), 3);
        return page;
    }

    // Check only sets checks and never clears them, so checks left over from an earlier command
    // stay set.
    static void Check(DataList* list, std::initializer_list<int> rows)
    {
        for (int row : rows)
            list->SetCheck(row, true);
    }

    // Runs the conversion into `target` and waits for the file thread to finish it.
    void Convert(CallRecord& page, const fs::path& target)
    {
        // The folder must exist before the chooser hands it back, because the conversion writes
        // straight into it.
        fs::create_directories(target);
        Modal::Hook::NextFolder(Wide(target));
        page.OnCommand(ControlId::ConvertButton);
        // The conversion runs on the file thread, so dialogs, files and the progress message are
        // only complete after the drain.
        Drain(TaskThread::GetFileThread());
    }

    // What the decoder itself makes of a recording.
    std::string Decoded(const fs::path& recording) const
    {
        // The reference file lives at a fixed place under the environment root and is overwritten
        // on each call.
        const fs::path wav = env.Root() / "reference.wav";
        EXPECT_EQ(SpeexToWav(wav.c_str(), recording.c_str()), SpeexToWavDone);
        return ReadFile(wav);
    }

    void ExpectConverted(const fs::path& recording, const fs::path& wav) const
    {
        const std::string bytes = ReadFile(wav);
        // A canonical WAV header is 44 bytes, with "RIFF" at offset 0 and "data" at 36. Anything
        // not longer than 44 bytes holds no samples.
        ASSERT_GT(bytes.size(), 44u) << wav;
        EXPECT_EQ(bytes.substr(0, 4), "RIFF");
        EXPECT_EQ(bytes.substr(36, 4), "data");
        // Byte equality with the decoder's own output shows the page writes exactly what
        // SpeexToWav produces.
        EXPECT_EQ(bytes, Decoded(recording)) << wav;
    }

    // The paths the player dialog got; nothing when no dialog was shown.
    static std::optional<Paths> Played(CallRecord& page)
    {
        std::optional<Paths> paths;
        // The hook catches the next modal dialog. It copies the paths only if that dialog is a
        // Record_Play, and rejects every dialog so the test never blocks. A warning dialog
        // therefore leaves the result empty.
        Modal::Hook::NextAction([&paths](QDialog& shown) {
            if (auto* player = qobject_cast<Record_Play*>(&shown))
                paths.emplace(player->paths.begin(), player->paths.begin() + player->pathCount);
            shown.reject();
        });
        page.OnCommand(ControlId::PlayButton);
        return paths;
    }

    // These paths are set only by ShowSample.
    fs::path first, second, dialled, local, byDay, byDayToo;
};

TEST_F(CallRecordCommandsTest, CheckedRecordsConvertIntoTheChosenFolderWhichOpensOnYes)
{
    CallRecord& page = ShowSample();
    // The non-ASCII name with a space checks that such paths reach the conversion and the desktop
    // as they are.
    const fs::path target = env.Root() / "转换 目标";
    // The three checked rows hold three recordings between them; the missed call contributes none.
    Check(page.pcList, {0, 1, 2});
    // This answers the "open the target folder?" question, so DesktopOpen should record the
    // target.
    Modal::Hook::NextAnswer(DialogResult::Yes);
    Convert(page, target);
    ExpectConverted(first, target / "2015-03-01_09-00-00_13800000001-in.wav");
    ExpectConverted(second, target / "2015-03-01_09-01-00_13800000001-in.wav");
    ExpectConverted(dialled, target / "2015-03-02_10-00-00_13900000002-out.wav");
    // Exactly three entries: the conversion writes nothing besides the WAV files.
    EXPECT_EQ(std::distance(fs::directory_iterator(target), fs::directory_iterator()), 3);
    EXPECT_EQ(Shown(), Paths{L"转换完成。是否要打开目标目录？"});
    EXPECT_EQ(DesktopOpen::Hook::TakeOpened(), Paths{Wide(target)});
    EXPECT_EQ(Message(), L"共转换 3 个录音文件");
    // After a conversion the checks are cleared.
    for (int row : {0, 1, 2})
        EXPECT_FALSE(page.pcList->GetCheck(row)) << row;

    // The local tab, bottom-up: the files by day are found in folders named by their day.
    const fs::path localTarget = env.Root() / "local";
    // Tab 1 is the local tab.
    page.tabs->setCurrentIndex(1);
    Check(page.localList, {0, 1, 2});
    // The answer No means nothing is opened.
    Modal::Hook::NextAnswer(DialogResult::No);
    Convert(page, localTarget);
    ExpectConverted(local, localTarget / "2015-03-04_09-10-11_0000-loc.wav");
    ExpectConverted(byDay, localTarget / "2015-03-05 10-00-00.wav");
    ExpectConverted(byDayToo, localTarget / "2015-03-06 11-00-00.wav");
    EXPECT_EQ(Shown(), Paths{L"转换完成。是否要打开目标目录？"});
    EXPECT_TRUE(DesktopOpen::Hook::TakeOpened().empty());
}

TEST_F(CallRecordCommandsTest, FilesThatFailAreListedAndCompletionIsNotClaimed)
{
    CallRecord& page = ShowSample();
    const fs::path target = env.Root() / "target";
    // One recording is now missing and one is only an Ogg marker without Speex. Each should appear
    // as a numbered problem.
    fs::remove(second);
    WriteFile(dialled, "OggS but no Speex in it");
    Check(page.pcList, {0, 1});
    // Answers are taken in order: Ok for the problem list, then Yes for the question that follows
    // it.
    Modal::Hook::NextAnswer(DialogResult::Ok);
    Modal::Hook::NextAnswer(DialogResult::Yes);
    Convert(page, target);
    // All problems arrive in one text, in row order. The question then counts both as not fully
    // converted.
    EXPECT_EQ(Shown(),
              (Paths{Problem(1, L"录音文件不存在：" + Wide(second)) +
                         Problem(2, L"文件中没有 Speex 录音，未生成 WAV 文件：" + Wide(dialled)),
                     L"转换结束，其中 2 个录音文件未能完整转换。是否要打开目标目录？"}));
    ExpectConverted(first, target / "2015-03-01_09-00-00_13800000001-in.wav");
    EXPECT_EQ(DesktopOpen::Hook::TakeOpened(), Paths{Wide(target)});
    EXPECT_EQ(Message(), L"共转换 1 个录音文件，未能转换的个数：2");

    // Nothing converted: the list alone, no question.
    Check(page.pcList, {1});
    Convert(page, target);
    // With nothing converted, only the problem list appears and no question follows.
    EXPECT_EQ(Shown(), Paths{Problem(1, L"文件中没有 Speex 录音，未生成 WAV 文件：" + Wide(dialled))});
    EXPECT_TRUE(DesktopOpen::Hook::TakeOpened().empty());

    // A recording already in the target folder under its WAV name is not converted over itself.
    const fs::path own = Folder() / "own" / "own.wav";
    fs::create_directories(own.parent_path());
    fs::copy_file(first, own);
    // The job is built by hand, with the target folder equal to the recording's own folder and the
    // same path as source and target. This is the one case the folder chooser cannot easily give.
    CallRecord::ConversionJob job{Wide(own.parent_path()), {{Wide(own), Wide(own)}}};
    page.conversions.push_back(job);
    TaskThread::GetFileThread()->Post(&CallRecord::ConvertTask, &page);
    Drain(TaskThread::GetFileThread());
    EXPECT_EQ(Shown(), Paths{Problem(1, L"目标文件就是录音文件本身，未转换：" + Wide(own))});
    // The recording is left byte for byte as it was.
    EXPECT_EQ(ReadFile(own), ReadFile(first));

    // No folder chosen: nothing happens and the checks stay.
    Check(page.pcList, {0});
    // An empty folder acts as a cancelled chooser.
    Modal::Hook::NextFolder(L"");
    page.OnCommand(ControlId::ConvertButton);
    Drain(TaskThread::GetFileThread());
    EXPECT_TRUE(Shown().empty());
    EXPECT_TRUE(page.pcList->GetCheck(0));
}

TEST_F(CallRecordCommandsTest, WithoutAWorkingFolderTheCommandsRefuse)
{
    CallRecord& page = ShowSample();
    // Clearing the setting and reloading the home page's settings leaves the page without a
    // working folder.
    Settings::Store(Settings::kCallRecordKey, L"");
    dialog->homePage->OnLoadSettings();
    Check(page.pcList, {0});
    page.OnCommand(ControlId::ConvertButton);
    page.OnCommand(ControlId::ExportButton);
    page.tabs->setCurrentIndex(1);
    Check(page.localList, {1});
    page.OnCommand(ControlId::PlayButton);
    Drain(TaskThread::GetFileThread());
    const std::wstring refused = L"你还没有设置[通话记录]模块的工作目录，请到[主页]中[设置选项]中设置。";
    // Each of the three commands is refused with the same text, and none of them opens anything.
    EXPECT_EQ(Shown(), (Paths{refused, refused, refused}));
    EXPECT_TRUE(DesktopOpen::Hook::TakeOpened().empty());
}

TEST_F(CallRecordCommandsTest, ExportOpensEachTabsFileAndRewritesOnlyTheAllRecordsOne)
{
    CallRecord& page = ShowSample();
    // Tabs 1 to 5 each have their own CSV file.
    const struct {
        int tab;
        const char* file;
    } tabs[] = {{1, "localRecord.csv"},
                {2, "leaveWordThjl.csv"},
                {3, "callInThjl.csv"},
                {4, "callOutThjl.csv"},
                {5, "missingThjl.csv"}};
    for (const auto& item : tabs) {
        // The marker content checks that export only opens the tab's file and never rewrites it.
        WriteFile(Folder() / item.file, "as last saved");
        page.tabs->setCurrentIndex(item.tab);
        page.OnCommand(ControlId::ExportButton);
        EXPECT_EQ(DesktopOpen::Hook::TakeOpened(), Paths{Wide(Folder() / item.file)}) << item.file;
        EXPECT_EQ(ReadFile(Folder() / item.file), "as last saved");
    }

    // The all-records tab under the type filter: exactly the dialled call it shows.
    page.tabs->setCurrentIndex(0);
    // Filter index 1 leaves only the dialled call in the list.
    page.typeFilter->setCurrentIndex(1);
    ASSERT_EQ(page.pcList->GetItemCount(), 1);
    page.OnCommand(ControlId::ExportButton);
    EXPECT_EQ(DesktopOpen::Hook::TakeOpened(), Paths{Wide(Folder() / "thjl.csv")});
    // Only the all-records file is rewritten, in GBK with CRLF lines. It holds just the rows the
    // filter shows, and a tab follows the number and the time.
    EXPECT_EQ(
        ReadFile(Folder() / "thjl.csv"),
        Gbk(L"类型,姓名,电话号码,开始时间,通话时长,录音文件\r\n已拨, 李四, 13900000002\t, 2015-03-02 10:00:00\t, 40, " +
            Wide(dialled) + L"\r\n"));

    // A tab whose file was never written says so.
    fs::remove(Folder() / "callInThjl.csv");
    page.tabs->setCurrentIndex(3);
    page.OnCommand(ControlId::ExportButton);
    EXPECT_EQ(Shown(), Paths{L"文件不存在：" + Wide(Folder() / "callInThjl.csv")});
    EXPECT_TRUE(DesktopOpen::Hook::TakeOpened().empty());
}

// The desktop has no program for the file, or none for the folder: the user is told which path
// did not open.
TEST_F(CallRecordCommandsTest, WhatTheDesktopCannotOpenIsSaidWithItsPath)
{
    CallRecord& page = ShowSample();
    const ShellTest::DesktopOpener opener(env.Root() / "opener", 3);
    // With the hook disabled, opening goes through the desktop opener set up above, which records
    // what it was asked to open.
    DesktopOpen::Hook::Enable(false);
    std::vector<std::wstring> shown;
    // Shown() takes the texts it returns, so said keeps every text it sees across polls. It
    // returns whether the wanted text turned up within WaitFor.
    const auto said = [&shown](const std::wstring& text) {
        return WaitFor([&] {
            for (std::wstring& one : Shown())
                shown.push_back(std::move(one));
            return std::find(shown.begin(), shown.end(), text) != shown.end();
        });
    };

    page.OnCommand(ControlId::ExportButton);
    EXPECT_TRUE(said(L"无法打开文件：" + Wide(Folder() / "thjl.csv")));
    EXPECT_EQ(opener.Opened(), (Folder() / "thjl.csv").string());

    const fs::path target = env.Root() / "转换 目标";
    Check(page.pcList, {1});
    Modal::Hook::NextAnswer(DialogResult::Yes);
    Convert(page, target);
    EXPECT_TRUE(said(L"无法打开文件夹：" + Wide(target)));
    // Three texts are expected: the export failure, the conversion question, then the folder
    // failure.
    EXPECT_EQ(shown.size(), 3u) << "the two failures and the question before the second";
}

TEST_F(CallRecordCommandsTest, PlayTakesEveryRecordingOfTheCheckedRowsInTheTabsOrder)
{
    CallRecord& page = ShowSample();
    // Nothing checked: an empty player on the record tabs, none on the local tab.
    EXPECT_EQ(Played(page), Paths{});
    // Five paths come from four rows, in row order: two for the received call, one for the dialled
    // call, and the type 4 entry's two without "@42".
    Check(page.pcList, {0, 1, 2, 4});
    EXPECT_EQ(Played(page),
              (Paths{Wide(first), Wide(second), Wide(dialled), L"/old/2015-03-05/2015-03-05 10-00-00.mp3",
                     L"/old/2015-03-06/2015-03-06 11-00-00.mp3"}));

    page.tabs->setCurrentIndex(1);
    // The local tab with nothing checked shows no dialog at all.
    EXPECT_EQ(Played(page), std::nullopt);
    Modal::Hook::Enable(true);
    Check(page.localList, {0, 1});
    // Local row 0 is the first by-day file and row 1 the local recording, and the paths follow
    // that order.
    EXPECT_EQ(Played(page), (Paths{Wide(byDay), Wide(local)}));
}

TEST_F(CallRecordCommandsTest, ThirtyRecordingsPlayAndOneMoreOnlyWarns)
{
    StartWithoutTelephone();
    std::vector<CallRecordInfo> calls;
    Paths thirty;
    // The files are never written, because the player only receives their paths.
    for (int i = 0; i < 30; ++i) {
        const std::wstring path = Wide(Folder() / "2015-03" / ("call" + std::to_string(i) + ".mp3"));
        calls.push_back(Call(1, L"", L"555", L"2015-03-01 09:00:00", path));
        thirty.push_back(path);
    }
    // The 31st record joins two paths, so checking it adds two.
    calls.push_back(Call(1, L"", L"556", L"2015-03-02 09:00:00", L"/w/a.mp3;/w/b.mp3"));
    SaveIndex(calls);
    CallRecord& page = ShowPage(-1);
    for (int row = 0; row < 30; ++row)
        page.pcList->SetCheck(row, true);
    EXPECT_EQ(Played(page), thirty);
    // The only dialog shown was the player.
    EXPECT_EQ(Modal::Hook::TakeShown().size(), 1u);

    // Thirty-one paths from thirty rows: the warning, and no player.
    page.pcList->SetCheck(0, false);
    page.pcList->SetCheck(30, true);
    EXPECT_EQ(Played(page), std::nullopt);
    const std::vector<Modal::Hook::Shown> shown = Modal::Hook::TakeShown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "警告");
    EXPECT_EQ(shown[0].text, "播放文件数量已经达到30个！");
}

} // namespace
