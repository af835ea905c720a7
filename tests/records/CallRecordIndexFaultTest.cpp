// The call-record page under faults: hostile index files and telephones, windows closed in the
// middle of a copy, folders that cannot be written.
#include <QTabWidget>

#include <set>

#include "app/records/calls/CallRecordFiles.h"
#include "app/shell/ControlIds.h"
#include "protocol/ProtocolConstants.h"
#include "tests/records/CallPageFixture.h"

namespace {

using namespace CallPageTest;

class CallRecordIndexFaultTest : public CallPageFixture {
protected:
    // Checks the rows of the list and deletes them, answering yes.
    void Delete(DataList* list, std::initializer_list<int> rows)
    {
        for (int row : rows)
            list->SetCheck(row, true);
        Modal::Hook::NextAnswer(DialogResult::Ok);
        Page().OnCommand(ControlId::PcDeleteButton);
    }
};

// Six received calls of one recording each; the telephone answers every recording request slowly,
// so a copy takes a while.
PhoneBook SlowRecordings(Standin::Phone& phone)
{
    PhoneBook book;
    for (int i = 0; i < 6; ++i)
        book.Add(1, 1 + i, 9, "1380000000" + std::to_string(i), L"", 1);
    phone.Inject(Standin::Fault(Standin::FaultKind::Slow)
                     .For("query.children", Data::ResourceType::Recordings)
                     .Times(0)
                     .Delay(100));
    return book;
}

// The recording files in the working folder, and those the index file lists.
std::set<fs::path> StoredFiles(const fs::path& folder)
{
    std::set<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.path().extension() == ".mp3")
            files.insert(entry.path());
    }
    return files;
}

std::set<fs::path> ListedFiles(const fs::path& folder)
{
    std::set<fs::path> files;
    const CallRecords::IndexFile index = CallRecords::ReadIndexFile(Util::Text::StringOp::FromUTF8(folder.string()));
    for (const json::UnknownElement& element : index.elements)
        files.insert(Util::Text::StringOp::ToUTF8(CallRecordFromJson(element.As<json::Object>())->rcPath));
    return files;
}

// The window closed in the middle of a copy of all recordings: what is stored is listed.
TEST_F(CallRecordIndexFaultTest, ClosingTheWindowDuringACopyLeavesNoRecordingUnlisted)
{
    Start(SlowRecordings(*phone));
    CallRecord& page = ShowPage(6);
    const fs::path folder = Folder();
    page.OnCommand(ControlId::ExtraButton);
    ASSERT_TRUE(WaitFor([&] { return page.index.Size() >= 2; }));
    dialog.reset();

    const std::set<fs::path> stored = StoredFiles(folder);
    EXPECT_GE(stored.size(), 2u);
    EXPECT_LT(stored.size(), 6u);
    EXPECT_EQ(ListedFiles(folder), stored);
}

// An entry of the index names a recording's file through a link to the working folder, and with
// the start time of its call, not of the recording: a copy of checked records cannot tell it is
// that file, and fetches the recording again over it. The window closes during that download: the
// file stays, as the entry names it.
TEST_F(CallRecordIndexFaultTest, ClosingTheWindowDuringACopyKeepsAFileTheIndexNames)
{
    PhoneBook book;
    Standin::CallRecord& call = book.Add(1, 1, 9, "13800000001", L"", 0);
    const std::string path = "/record/2015-03/2015-03-01_09-00-05_13800000001-in.mp3";
    book.AddRecording(call, path);
    Start(book);
    const fs::path stored = LocalFile(path);
    WriteFile(stored, phone->Store().ReadRecording(path).value_or(""));
    const fs::path link = env.Root() / "link";
    fs::create_directory_symlink(Folder(), link);
    const fs::path named = link / "2015-03" / stored.filename();
    CallRecordInfo entry;
    entry.tel = L"13800000001";
    entry.type = 1;
    entry.chanel = 1;
    entry.datetime = L"2015-03-01 09:00:00";
    entry.duration = 30;
    entry.IsRc = 1;
    entry.rcCount = 1;
    entry.indexRecord = 1;
    entry.rcPath = Wide(named);
    json::Array entries;
    entries.push_back(CallRecordToJson(entry));
    ASSERT_TRUE(SaveCallRecordFiles(Wide(Folder()), entries).indexWritten);
    CallRecord& page = ShowPage(1);

    // The call's list of recordings passes; its file comes slowly.
    phone->Inject(Standin::Fault(Standin::FaultKind::Slow)
                      .For("query.children", Data::ResourceType::Recordings)
                      .Skip(1)
                      .Delay(1500));
    const auto downloads = [this] {
        int count = 0;
        for (const json::Object& request : phone->Requests())
            count += request["type"].As<json::String>().Value() == "46" && request.Find("data") != request.End() &&
                request["data"].As<json::Object>().Find("name") != request["data"].As<json::Object>().End();
        return count;
    };
    page.deviceList->SetCheck(0, true);
    page.OnCommand(ControlId::ToPcButton);
    ASSERT_TRUE(WaitFor([&] { return downloads() == 1; }));
    const fs::path folder = Folder();
    dialog.reset();

    EXPECT_TRUE(fs::exists(stored));
    EXPECT_EQ(ListedFiles(folder), std::set<fs::path>{named});
}

// While a copy runs, the index file keeps up with what it stores.
TEST_F(CallRecordIndexFaultTest, ARunningCopySavesTheIndexAsItGoes)
{
    Start(SlowRecordings(*phone));
    CallRecord& page = ShowPage(6);
    page.indexSavePeriod = std::chrono::milliseconds(0);
    page.OnCommand(ControlId::ExtraButton);
    std::set<fs::path> listed;
    ASSERT_TRUE(WaitFor([&] {
        listed = ListedFiles(Folder());
        return listed.size() >= 2 || Message().starts_with(L"同步完成");
    }));
    // Seen before the copy had stored them all.
    EXPECT_GE(listed.size(), 2u);
    EXPECT_LT(listed.size(), 6u);
    for (const fs::path& file : listed)
        EXPECT_TRUE(fs::exists(file)) << file;
    Drain(TaskThread::GetDeviceThread());
    EXPECT_EQ(ListedFiles(Folder()), StoredFiles(Folder()));
    EXPECT_EQ(ListedFiles(Folder()).size(), 6u);
}

// A recording that cannot be written says so, and blames the folder, not the telephone.
TEST_F(CallRecordIndexFaultTest, ARecordingThatCannotBeWrittenSaysSo)
{
    PhoneBook book;
    book.Add(1, 1, 9, "13800000001", L"赵昞", 1);
    Start(book);
    CallRecord& page = ShowPage(1);
    // Where the recordings' folder should be, a file is in the way.
    WriteFile(Folder() / "2015-03", "in the way");
    const std::string& path = book.content.calls[0].recordings[0].path;
    const std::wstring file =
        Util::Text::StringOp::FromUTF8((Folder() / "2015-03" / path.substr(path.rfind('/') + 1)).string());

    page.deviceList->SetCheck(0, true);
    RunOnDeviceThread(ControlId::ToPcButton);
    EXPECT_EQ(Shown(), std::vector<std::wstring>{L"1. 赵昞，无法写入录音文件：" + file + kRule});
    RunOnDeviceThread(ControlId::ExtraButton);
    EXPECT_EQ(Shown(), std::vector<std::wstring>{L"1. 无法写入录音文件：" + file + kRule});
    EXPECT_EQ(page.index.Size(), 0u);
}

// The recordings were stored but the index file could not be written: each is reported.
TEST_F(CallRecordIndexFaultTest, RecordingsTheIndexCouldNotTakeAreReported)
{
    PhoneBook book;
    book.Add(1, 1, 9, "13800000001", L"", 1);
    book.Add(1, 2, 9, "13800000002", L"", 1);
    Start(book);
    CallRecord& page = ShowPage(2);
    // Nothing can be moved over a folder.
    fs::create_directory(Folder() / "thjl.dat");

    RunOnDeviceThread(ControlId::ExtraButton);
    std::wstring expected = L"1. 无法写入通话记录索引文件 thjl.dat。" + kRule;
    int number = 2;
    for (const fs::path& file : StoredFiles(Folder()))
        expected += std::to_wstring(number++) + L". 录音文件已保存，但未能记入索引文件 thjl.dat：" +
            Util::Text::StringOp::FromUTF8(file.string()) + kRule;
    EXPECT_EQ(number, 4);
    EXPECT_EQ(Shown(), std::vector<std::wstring>{expected});
    EXPECT_EQ(page.pcList->GetItemCount(), 2);
}

// A telephone that sends the local path of another call's recording with a call that has none:
// the copy stores the call without a path, and deleting it leaves the other call's recording.
TEST_F(CallRecordIndexFaultTest, TheTelephoneCannotNameTheFilesADeletionRemoves)
{
    PhoneBook book;
    book.Add(1, 1, 9, "13800000001", L"赵昞", 1);
    book.Add(0, 2, 9, "13800000002", L"王五", 0);
    Start(book);
    const fs::path recording = LocalFile(book.content.calls[0].recordings[0].path);
    book.content.calls[1].rcPath = recording.string();
    ASSERT_TRUE(phone->Store().Replace(book.content));
    CallRecord& page = ShowPage(2);

    page.deviceList->SetCheck(0, true);
    page.deviceList->SetCheck(1, true);
    RunOnDeviceThread(ControlId::ToPcButton);
    ASSERT_TRUE(fs::exists(recording));
    Shown();
    const CallRecords::IndexFile saved = SavedIndex();
    ASSERT_EQ(saved.elements.Size(), 2u);
    EXPECT_EQ(CallRecordFromJson(saved.elements[1].As<json::Object>())->rcPath, L"");

    ASSERT_EQ(page.dialledList->GetItemText(0, 0), L"王五[已拨]");
    page.tabs->setCurrentIndex(4);
    Delete(page.dialledList, {0});
    EXPECT_TRUE(fs::exists(recording));
    EXPECT_EQ(Column(page.pcList, 0), std::vector<std::wstring>{L"赵昞[已接]"});
    // The question, and no problem.
    EXPECT_EQ(Shown().size(), 1u);
}

// An index written before that names one file in two entries: the file goes with the last of
// them.
TEST_F(CallRecordIndexFaultTest, AFileTwoEntriesNameGoesWithTheLastOfThem)
{
    StartWithoutTelephone();
    const fs::path recording = Folder() / "2015-03" / "2015-03-01_09-00-00_555-in.mp3";
    WriteFile(recording, "sound");
    CallRecordInfo owner;
    owner.tel = L"555";
    owner.type = 1;
    owner.datetime = L"2015-03-01 09:00:00";
    owner.IsRc = 1;
    owner.rcCount = 1;
    owner.indexRecord = 1;
    owner.rcPath = Util::Text::StringOp::FromUTF8(recording.string());
    CallRecordInfo stranger = owner;
    stranger.tel = L"666";
    stranger.IsRc = 0;
    stranger.rcCount = 0;
    stranger.indexRecord = 2;
    // The same file, written another way.
    stranger.rcPath =
        Util::Text::StringOp::FromUTF8((Folder() / "2015-03" / ".." / "2015-03" / "." / recording.filename()).string());
    json::Array index;
    index.push_back(CallRecordToJson(owner));
    index.push_back(CallRecordToJson(stranger));
    WriteFile(Folder() / "thjl.dat", CallRecords::IndexText(index));
    CallRecord& page = ShowPage(-1);
    ASSERT_EQ(Column(page.pcList, 0), (std::vector<std::wstring>{L"555[已接]", L"666[已接]"}));

    Delete(page.pcList, {1});
    EXPECT_TRUE(fs::exists(recording));
    const std::vector<std::wstring> shown = Shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_NE(shown[1].find(L"文件仍属于另一条通话记录，未删除：" + stranger.rcPath), std::wstring::npos) << shown[1];
    Delete(page.pcList, {0});
    EXPECT_FALSE(fs::exists(recording));
    EXPECT_EQ(page.pcList->GetItemCount(), 0);
}

// An index of a record and 250 elements that are none: the record is listed, and the problem
// list names the first hundred and counts the rest.
TEST_F(CallRecordIndexFaultTest, AnIndexOfManyNonRecordsReportsTheFirstHundred)
{
    StartWithoutTelephone();
    CallRecordInfo record;
    record.tel = L"555";
    record.type = 1;
    record.datetime = L"2015-03-01 10:00:00";
    json::Array index;
    index.push_back(CallRecordToJson(record));
    for (int i = 0; i < 250; ++i)
        index.push_back(json::Number(i % 10));
    WriteFile(Folder() / "thjl.dat", CallRecords::IndexText(index));
    CallRecord& page = ShowPage(-1);

    EXPECT_EQ(Column(page.pcList, 0), std::vector<std::wstring>{L"555[已接]"});
    const std::vector<std::wstring> shown = Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind(L"1. 索引文件 thjl.dat 中的第 2 项无法读取，已跳过（文件中保留原样）：Bad cast\n", 0), 0u);
    EXPECT_NE(shown[0].find(L"\n100. 索引文件 thjl.dat 中的第 101 项"), std::wstring::npos);
    EXPECT_EQ(shown[0].find(L"第 102 项"), std::wstring::npos);
    EXPECT_TRUE(shown[0].ends_with(L"\n另有 150 个问题未列出。\n"));
}

} // namespace
