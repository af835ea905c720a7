#include <QCheckBox>

#include <algorithm>

#include "app/records/calls/CallRecordFiles.h"
#include "app/shell/ControlIds.h"
#include "protocol/ProtocolConstants.h"
#include "tests/records/CallPageFixture.h"

namespace {

using namespace CallPageTest;

class CallRecordCopyTest : public CallPageFixture {
protected:
    // Line count of a CSV: a header plus N rows gives N + 1.
    static std::size_t Lines(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }

    // Checks the rows and copies them with their recordings.
    void CopyChecked(std::initializer_list<int> rows)
    {
        // Rows are only checked, never unchecked, so rows left checked by an earlier step stay in
        // the copy.
        for (int row : rows)
            Page().deviceList->SetCheck(row, true);
        RunOnDeviceThread(ControlId::ToPcButton);
    }
};

TEST_F(CallRecordCopyTest, CheckedRecordsComeWithTheirRecordingsAndOnlyOnce)
{
    PhoneBook book;
    book.Add(1, 1, 9, "13800000001", L"赵昞", 2);
    book.Add(1, 2, 9, "13800000002", L"", 1);
    book.Add(0, 3, 9, "13800000003", L"王五", 0);
    Start(book);
    CallRecord& page = ShowPage(3);
    // These are the two recordings of device row 0, the received call that is copied second.
    const std::vector<Standin::Recording>& recordings = book.content.calls[0].recordings;

    // Dialled call without recordings: stored as the telephone gave it, and said so.
    CopyChecked({2});
    // The dialled call without recordings is stored anyway, and a problem line says it has no
    // recording.
    EXPECT_EQ(Message(), L"同步完成。无录音的记录个数：1，附带录音的个数：0，共0个录音文件");
    EXPECT_EQ(Shown(), std::vector<std::wstring>{L"1. 王五，没有录音文件。" + kRule});
    EXPECT_EQ(Column(page.dialledList, 0), std::vector<std::wstring>{L"王五[已拨]"});

    // A call with two recordings: each stored byte for byte, each an entry of its own.
    CopyChecked({0});
    EXPECT_EQ(Message(), L"同步完成。附带录音的个数：1，共2个录音文件");
    EXPECT_TRUE(Shown().empty());
    for (const Standin::Recording& recording : recordings) {
        const std::optional<std::string> original = phone->Store().ReadRecording(recording.path);
        ASSERT_TRUE(original);
        EXPECT_EQ(ReadFile(LocalFile(recording.path)), *original) << recording.path;
    }
    EXPECT_EQ(Column(page.receivedList, 1),
              (std::vector<std::wstring>{L"2015-03-01 09:00:00", L"2015-03-01 09:01:00"}));
    // The all-records list holds the dialled call copied first, then one entry for each of the two
    // recordings.
    EXPECT_EQ(Column(page.pcList, 0), (std::vector<std::wstring>{L"王五[已拨]", L"赵昞[已接]", L"赵昞[已接]"}));
    CallRecords::IndexFile saved = SavedIndex();
    ASSERT_EQ(saved.elements.Size(), 3u);
    // Element 2 is the second recording's entry: indexRecord 1, with rcPath set to its local copy.
    const std::unique_ptr<CallRecordInfo> second = CallRecordFromJson(saved.elements[2].As<json::Object>());
    EXPECT_EQ(second->name, L"赵昞");
    EXPECT_EQ(second->datetime, L"2015-03-01 09:01:00");
    EXPECT_EQ(second->indexRecord, 1);
    EXPECT_EQ(Util::Text::StringOp::ToUTF8(second->rcPath), LocalFile(recordings[1].path).string());
    // Header included, that is two received rows, one dialled row and three rows in all.
    EXPECT_EQ(Lines(ReadFile(Folder() / "callInThjl.csv")), 3u);
    EXPECT_EQ(Lines(ReadFile(Folder() / "callOutThjl.csv")), 2u);
    EXPECT_EQ(Lines(ReadFile(Folder() / "thjl.csv")), 4u);
    // The copied row is unchecked and the device list is usable again.
    EXPECT_FALSE(page.deviceList->GetCheck(0));
    EXPECT_TRUE(page.deviceList->isEnabled());

    // Checked again, in the reverse order of their entries: both are known, nothing is added.
    CopyChecked({0, 2});
    EXPECT_EQ(Message(), L"同步完成。已存在录音的记录个数：2，附带录音的个数：2，共0个录音文件");
    EXPECT_EQ(SavedIndex().elements.Size(), 3u);
    EXPECT_EQ(page.pcList->GetItemCount(), 3);
}

// The copy unchecks the rows it copied, and the select-all box with them: its next click checks
// every row again.
TEST_F(CallRecordCopyTest, SelectAllFollowsTheRowsACopyUnchecks)
{
    PhoneBook book;
    book.Add(0, 1, 9, "13800000001", L"", 0);
    book.Add(0, 2, 9, "13800000002", L"", 0);
    Start(book);
    CallRecord& page = ShowPage(2);

    page.phoneSelectAll->click();
    // One click on select-all checks both rows.
    ASSERT_EQ(BasePage::GetCheckedCount(page.deviceList), 2);
    RunOnDeviceThread(ControlId::ToPcButton);
    EXPECT_EQ(BasePage::GetCheckedCount(page.deviceList), 0);
    // The copy clears the box along with the rows, so the next click checks rather than clears.
    EXPECT_FALSE(page.phoneSelectAll->isChecked());

    page.phoneSelectAll->click();
    EXPECT_EQ(BasePage::GetCheckedCount(page.deviceList), 2);
}

TEST_F(CallRecordCopyTest, ACopyOfAllRecordingsStoppedAtFortyResumesThere)
{
    PhoneBook book;
    // 99 records cycle through types 0, 1 and 4, 33 of each, with one recording apiece. The type 5
    // record below makes 100.
    for (int i = 0; i < 99; ++i) {
        const int type = std::array{0, 1, 4}[i % 3];
        book.Add(type, 1 + i % 28, 8 + i / 28, "139" + std::to_string(10000000 + i), L"", 1);
    }
    book.Add(5, 28, 20, "0000", L"", 1);
    // The 81st recording request: the list entry at position 40, after 40 entries and 40 files.
    phone->Inject(
        Standin::Fault(Standin::FaultKind::Refuse).For("query.children", Data::ResourceType::Recordings).Skip(80));
    Start(book);
    CallRecord& page = ShowPage(66);

    RunOnDeviceThread(ControlId::ExtraButton);
    EXPECT_EQ(Message(), L"同步未完成。附带录音的个数：40，共100个录音文件，同步错误的个数：1，未同步的录音个数：60");
    EXPECT_EQ(Shown(),
              std::vector<std::wstring>{L"1. 第 41 个录音的信息无法读取，同步已停止；下次同步所有录音时从这里继续。" +
                                        kRule});
    // The run stops with 40 records stored and the resume position kept at 40.
    EXPECT_EQ(page.recordingResume, 40);
    EXPECT_EQ(SavedIndex().elements.Size(), 40u);

    // Requests made before the resumed run are skipped, so the search finds the first type "46"
    // request of that run. Its indexRecord should be 40.
    const std::size_t heard = phone->Requests().size();
    RunOnDeviceThread(ControlId::ExtraButton);
    EXPECT_EQ(Message(), L"同步完成。附带录音的个数：60，共100个录音文件");
    std::vector<json::Object> requests = phone->Requests();
    const auto firstAsked =
        std::find_if(requests.begin() + static_cast<long>(heard), requests.end(),
                     [](const json::Object& request) { return request["type"].As<json::String>().Value() == "46"; });
    ASSERT_NE(firstAsked, requests.end());
    EXPECT_EQ((*firstAsked)["data"]["indexRecord"].As<json::Number>().Value(), 40);
    // A completed run clears the resume position.
    EXPECT_FALSE(page.recordingResume);
    ASSERT_EQ(SavedIndex().elements.Size(), 100u);
    for (const Standin::CallRecord& call : book.content.calls)
        EXPECT_TRUE(fs::exists(LocalFile(call.recordings[0].path))) << call.recordings[0].path;

    // The local recording is named by its file and listed in its tab with time and length.
    const std::string& localPath = book.content.calls.back().recordings[0].path;
    const std::wstring fileName = Util::Text::StringOp::FromUTF8(LocalFile(localPath).filename().string());
    EXPECT_EQ(Column(page.localList, 0), std::vector<std::wstring>{L"2015-03-28 20:00:00"});
    EXPECT_EQ(Column(page.localList, 1), std::vector<std::wstring>{L"0:05"});
    EXPECT_EQ(Column(page.localList, 2), std::vector<std::wstring>{fileName});
    EXPECT_EQ(page.pcList->GetItemText(page.pcList->GetItemCount() - 1, 0), L"本地录音");
    // 33 entries, one per record of a type that occurs 33 times among the 99.
    EXPECT_EQ(Column(page.messageList, 0).size(), 33u);

    // A complete run leaves no position: the next starts at 0 and finds every recording known.
    RunOnDeviceThread(ControlId::ExtraButton);
    EXPECT_EQ(Message(), L"同步完成。已存在录音的记录个数：100，附带录音的个数：100，共100个录音文件");
    EXPECT_EQ(SavedIndex().elements.Size(), 100u);
}

TEST_F(CallRecordCopyTest, NamesThatWouldLeaveTheWorkingFolderAreRefused)
{
    PhoneBook book;
    Standin::CallRecord& call = book.Add(1, 1, 9, "555", L"", 0);
    call.datetime = "2015-03-01 09:02:00";
    // The ".." path and the name with a backslash are refused; only the third recording is stored.
    book.AddRecording(call, "/record/2015-03/../../evil/2015-03-01_09-00-00_555-in.mp3");
    book.AddRecording(call, "/record/2015-03/a\\b_09-01-00_555-in.mp3");
    book.AddRecording(call, "/record/2015-03/2015-03-01_09-02-00_555-in.mp3");
    Start(book);
    CallRecord& page = ShowPage(1);

    CopyChecked({0});
    EXPECT_EQ(Message(), L"同步完成。附带录音的个数：1，共3个录音文件，同步错误的个数：2");
    const std::wstring refused = L"555，录音文件名不能用作工作目录中的文件名，未保存：";
    EXPECT_EQ(Shown(),
              std::vector<std::wstring>{L"1. " + refused +
                                        L"/record/2015-03/../../evil/2015-03-01_09-00-00_555-in.mp3" + kRule + L"2. " +
                                        refused + L"/record/2015-03/a\\b_09-01-00_555-in.mp3" + kRule});
    EXPECT_EQ(SavedIndex().elements.Size(), 1u);

    // Copying all recordings finds the record already known and refuses the two names again in one
    // dialog.
    RunOnDeviceThread(ControlId::ExtraButton);
    EXPECT_EQ(Message(),
              L"同步未完成。已存在录音的记录个数：1，附带录音的个数：1，共3个录音文件，"
              L"同步错误的个数：2，未同步的录音个数：2");
    EXPECT_EQ(Shown().size(), 1u);
    // No "evil" folder may appear anywhere around the working folder.
    for (const fs::path& stray : {Folder().parent_path() / "evil", Folder() / "evil", env.Root() / "evil"})
        EXPECT_FALSE(fs::exists(stray)) << stray;
    std::size_t stored = 0;
    for (const auto& entry : fs::recursive_directory_iterator(Folder()))
        stored += entry.is_regular_file() && entry.path().extension() == ".mp3";
    EXPECT_EQ(stored, 1u);
    EXPECT_EQ(page.records.size(), 1u);
}

TEST_F(CallRecordCopyTest, ARecordingListThatCannotBeReadIsReportedAndTheRecordCopiedLater)
{
    PhoneBook book;
    book.Add(1, 1, 9, "13800000001", L"赵昞", 1);
    phone->Inject(Standin::Fault(Standin::FaultKind::Refuse).For("query.children", Data::ResourceType::Recordings));
    Start(book);
    CallRecord& page = ShowPage(1);

    // Nothing of the record is stored when its recording list cannot be read.
    CopyChecked({0});
    EXPECT_EQ(Message(), L"同步完成。附带录音的个数：1，共0个录音文件，同步错误的个数：1");
    EXPECT_EQ(Shown(), std::vector<std::wstring>{L"1. 赵昞，无法读取录音文件列表。" + kRule});
    EXPECT_EQ(page.pcList->GetItemCount(), 0);
    EXPECT_EQ(SavedIndex().elements.Size(), 0u);

    // Nothing of it was stored, so the next copy is no duplicate.
    CopyChecked({0});
    EXPECT_EQ(Message(), L"同步完成。附带录音的个数：1，共1个录音文件");
    EXPECT_EQ(SavedIndex().elements.Size(), 1u);
    EXPECT_EQ(Column(page.receivedList, 0), std::vector<std::wstring>{L"赵昞[已接]"});
}

TEST_F(CallRecordCopyTest, NamesACopyOfAllRecordingsCannotReadAreReported)
{
    PhoneBook book;
    Standin::CallRecord& call = book.Add(1, 1, 9, "555", L"", 1);
    const std::string unknownTag = "/record/2015-03/2015-03-01_09-01-00_555-xyz.mp3";
    const std::string malformed = "/record/2015-03/short-in.mp3";
    book.AddRecording(call, unknownTag);
    book.AddRecording(call, malformed);
    Start(book);
    CallRecord& page = ShowPage(1);

    RunOnDeviceThread(ControlId::ExtraButton);
    EXPECT_EQ(Message(), L"同步未完成。附带录音的个数：1，共3个录音文件，同步错误的个数：2，未同步的录音个数：2");
    // This is the form in which a recording is named in the problem list: its path, "@", its
    // duration, then "$&1".
    const auto name = [](const std::string& path, int duration) {
        return Util::Text::StringOp::FromUTF8(path + "@" + std::to_string(duration) + "$&1");
    };
    EXPECT_EQ(Shown(),
              std::vector<std::wstring>{L"1. 录音类型无法识别，已跳过：" + name(unknownTag, 6) + kRule +
                                        L"2. 录音文件名无效，已跳过：" + name(malformed, 7) + kRule});
    EXPECT_EQ(SavedIndex().elements.Size(), 1u);
    EXPECT_EQ(page.records.size(), 1u);
    // The recording with the unrecognised tag is not written locally.
    EXPECT_FALSE(fs::exists(LocalFile(unknownTag)));
}

TEST_F(CallRecordCopyTest, WithoutTheTelephoneTheCopiesOnlySaySo)
{
    StartWithoutTelephone();
    ShowPage(-1);
    for (int command : {ControlId::ExtraButton, ControlId::ToPcButton}) {
        // The message is reset before each command, so each command must set it itself.
        ProgressBar::GetInstance()->SetMessage(L"");
        RunOnDeviceThread(command);
        EXPECT_EQ(Message(), L"请检查USB是否连接。如果连接，可能连接出现问题，请重新连接");
    }
    // Neither command writes an index file.
    EXPECT_FALSE(fs::exists(Folder() / "thjl.dat"));
}

} // namespace
