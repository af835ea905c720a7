// The call-record page against a telephone that fails: cut or refused downloads, a telephone that
// hangs up in the middle of the work, counts no telephone holds.
#include <algorithm>
#include <set>

#include "app/records/calls/CallRecordFiles.h"
#include "app/shell/ControlIds.h"
#include "app/shell/StaticX.h"
#include "protocol/ProtocolConstants.h"
#include "tests/records/CallPageFixture.h"

namespace {

using namespace CallPageTest;
using Standin::Fault;
using Standin::FaultKind;
namespace Type = Data::ResourceType;

const std::wstring kCheckUsb = L"请检查USB是否连接。如果连接，可能连接出现问题，请重新连接";

// A request as the telephone heard it: method, type, "id" and the "begin" of a window.
struct Heard {
    std::string method;
    std::string type;
    int id = 0;
    int begin = -1;
    bool operator==(const Heard&) const = default;
};

void PrintTo(const Heard& heard, std::ostream* out)
{
    *out << heard.method << " " << heard.type << " id=" << heard.id << " begin=" << heard.begin;
}

class CallRecordFaultTest : public CallPageFixture {
protected:
    std::size_t IndexEntries() const { return SavedIndex().elements.Size(); }

    // Every file in the working folder's sub-folders: stored recordings and anything left of them.
    std::vector<fs::path> FilesBelowTheFolder() const
    {
        std::vector<fs::path> files;
        for (const auto& entry : fs::recursive_directory_iterator(Folder())) {
            if (entry.is_regular_file() && entry.path().parent_path() != Folder())
                files.push_back(entry.path());
        }
        return files;
    }

    // The call-record requests the telephone heard (calls, recordings and their counts).
    std::vector<Heard> HeardRequests() const
    {
        std::vector<Heard> heard;
        for (const json::Object& request : phone->Requests()) {
            Heard one{request["method"].As<json::String>().Value(), request["type"].As<json::String>().Value()};
            static const std::set<std::string> callTypes{"45", "46", "51", "52", "53", "54"};
            if (!callTypes.contains(one.type))
                continue;
            if (request.Find("id") != request.End())
                one.id = static_cast<int>(request["id"].As<json::Number>().Value());
            if (one.type == "45" && one.method == "query.children")
                one.begin = static_cast<int>(request["data"]["begin"].As<json::Number>().Value());
            heard.push_back(one);
        }
        return heard;
    }

    void CopyChecked(std::initializer_list<int> rows)
    {
        for (int row : rows)
            Page().deviceList->SetCheck(row, true);
        RunOnDeviceThread(ControlId::ToPcButton);
    }
};

// Calls with one recording each; the first recording is long enough for three frames.
PhoneBook CallsWithRecordings(int calls)
{
    PhoneBook book;
    for (int i = 0; i < calls; ++i)
        book.Add(1, 1 + i, 9, "1380000000" + std::to_string(i), std::to_wstring(i + 1) + L"号", 1);
    book.content.recordingFiles[book.content.calls[0].recordings[0].path] = "OggS" + std::string(5479, '\x5c');
    return book;
}

TEST_F(CallRecordFaultTest, CutDownloadKeepsNothingAndIsFetchedByTheNextCopy)
{
    PhoneBook book = CallsWithRecordings(1);
    const std::string path = book.content.calls[0].recordings[0].path;
    // The call's list of recordings passes; the file's answer stops after two of its three frames.
    phone->Inject(Fault(FaultKind::Cut).For("query.children", Type::Recordings).Skip(1).AfterFrames(2));
    Start(book);
    CallRecord& page = ShowPage(1);

    CopyChecked({0});
    EXPECT_EQ(Message(), L"同步完成。附带录音的个数：1，共1个录音文件，同步错误的个数：1");
    EXPECT_EQ(Shown(), std::vector<std::wstring>{L"1. 1号，获取录音文件内容失败。" + kRule});
    EXPECT_EQ(FilesBelowTheFolder(), std::vector<fs::path>{});
    EXPECT_EQ(IndexEntries(), 0u);
    EXPECT_EQ(page.pcList->GetItemCount(), 0);

    CopyChecked({0});
    EXPECT_EQ(Message(), L"同步完成。附带录音的个数：1，共1个录音文件");
    EXPECT_EQ(ReadFile(LocalFile(path)), phone->Store().ReadRecording(path).value_or("")) << "whole";
    EXPECT_EQ(IndexEntries(), 1u);
}

TEST_F(CallRecordFaultTest, RefusedDownloadKeepsNothingAndIsFetchedByTheNextCopy)
{
    PhoneBook book = CallsWithRecordings(1);
    const std::string path = book.content.calls[0].recordings[0].path;
    // The entry at position 0 passes; the request for its file is refused.
    phone->Inject(Fault(FaultKind::Refuse).For("query.children", Type::Recordings).Skip(1));
    Start(book);
    ShowPage(1);

    RunOnDeviceThread(ControlId::ExtraButton);
    EXPECT_EQ(Message(), L"同步未完成。附带录音的个数：0，共1个录音文件，同步错误的个数：1，未同步的录音个数：1");
    EXPECT_EQ(Shown(), std::vector<std::wstring>{L"1. 获取所有录音文件内容失败。" + kRule});
    EXPECT_EQ(FilesBelowTheFolder(), std::vector<fs::path>{});
    EXPECT_EQ(IndexEntries(), 0u);

    RunOnDeviceThread(ControlId::ExtraButton);
    EXPECT_EQ(Message(), L"同步完成。附带录音的个数：1，共1个录音文件");
    EXPECT_EQ(ReadFile(LocalFile(path)), phone->Store().ReadRecording(path).value_or(""));
    EXPECT_EQ(IndexEntries(), 1u);
}

// A copy after one that failed in part fetches only the recordings still missing: every recording
// file has one entry in the index and the CSV files. A call one of whose recordings failed is no
// success, though its other recording was stored.
TEST_F(CallRecordFaultTest, ACopyAfterAPartlyFailedOneFetchesOnlyWhatIsMissing)
{
    PhoneBook book;
    for (int i = 0; i < 3; ++i)
        book.Add(1, 1 + i, 9, "1380000000" + std::to_string(i), std::to_wstring(i + 1) + L"号", 2);
    const std::string cut = book.content.calls[0].recordings[0].path;
    const std::string refused = book.content.calls[1].recordings[0].path;
    book.content.recordingFiles[cut] = "OggS" + std::string(5479, '\x5c');
    // Each call's list of recordings, then its two files: the first call's first file is cut
    // after two of its three frames, the second call's first file refused.
    phone->Inject(Fault(FaultKind::Cut).For("query.children", Type::Recordings).Skip(1).AfterFrames(2));
    phone->Inject(Fault(FaultKind::Refuse).For("query.children", Type::Recordings).Skip(4).Refusing(3, "busy"));
    Start(book);
    CallRecord& page = ShowPage(3);

    CopyChecked({0, 1, 2});
    EXPECT_EQ(Message(), L"同步完成。附带录音的个数：3，共6个录音文件，同步错误的个数：2");
    EXPECT_EQ(ProgressBar::GetInstance()->doneLabel->text().toStdWString(), L"已同步 1条") << "two calls failed";
    EXPECT_EQ(Shown(),
              std::vector<std::wstring>{L"1. 1号，获取录音文件内容失败。" + kRule + L"2. 2号，获取录音文件内容失败。" +
                                        kRule});
    EXPECT_EQ(IndexEntries(), 4u);

    const std::size_t heard = phone->Requests().size();
    CopyChecked({0, 1, 2});
    EXPECT_EQ(Message(), L"同步完成。已存在录音的记录个数：1，附带录音的个数：3，共4个录音文件");
    EXPECT_TRUE(Shown().empty());
    std::vector<std::string> fetched;
    const std::vector<json::Object> requests = phone->Requests();
    for (auto request = requests.begin() + static_cast<long>(heard); request != requests.end(); ++request) {
        if (request->Find("data") != request->End() &&
            (*request)["data"].As<json::Object>().Find("name") != (*request)["data"].As<json::Object>().End())
            fetched.push_back((*request)["data"]["name"].As<json::String>().Value());
    }
    EXPECT_EQ(fetched, (std::vector<std::string>{cut, refused}));

    const CallRecords::IndexFile saved = SavedIndex();
    std::set<std::wstring> files;
    for (const json::UnknownElement& element : saved.elements)
        files.insert(CallRecordIndex::RecordingPathsOf(element));
    EXPECT_EQ(saved.elements.Size(), 6u);
    EXPECT_EQ(files.size(), 6u) << "one entry per recording file";
    for (const Standin::CallRecord& call : book.content.calls) {
        for (const Standin::Recording& recording : call.recordings) {
            EXPECT_TRUE(files.contains(Wide(LocalFile(recording.path)))) << recording.path;
            EXPECT_EQ(ReadFile(LocalFile(recording.path)), phone->Store().ReadRecording(recording.path).value_or(""));
        }
    }
    const std::string csv = ReadFile(Folder() / "thjl.csv");
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 7) << "the header and one row per recording";
    EXPECT_EQ(page.pcList->GetItemCount(), 6);
}

// "所有录音": a recording whose file failed is fetched by the next run, though the run stopped
// after it; a run that leaves a recording on the telephone does not say it is done.
TEST_F(CallRecordFaultTest, ARecordingAllRecordingsFailedToFetchIsFetchedByTheNextRun)
{
    PhoneBook book = CallsWithRecordings(5);
    // For each position its entry, then its file: the first file is cut, the fourth entry refused.
    phone->Inject(Fault(FaultKind::Cut).For("query.children", Type::Recordings).Skip(1).AfterFrames(2));
    phone->Inject(Fault(FaultKind::Refuse).For("query.children", Type::Recordings).Skip(6));
    Start(book);
    CallRecord& page = ShowPage(5);

    RunOnDeviceThread(ControlId::ExtraButton);
    EXPECT_EQ(Message(), L"同步未完成。附带录音的个数：2，共5个录音文件，同步错误的个数：2，未同步的录音个数：3");
    EXPECT_EQ(Shown(),
              std::vector<std::wstring>{L"1. 获取所有录音文件内容失败。" + kRule +
                                        L"2. 第 4 个录音的信息无法读取，同步已停止；下次同步所有录音时从第 1 "
                                        L"个录音继续。" +
                                        kRule});
    EXPECT_EQ(page.recordingResume, 0);
    EXPECT_EQ(IndexEntries(), 2u);

    RunOnDeviceThread(ControlId::ExtraButton);
    EXPECT_EQ(Message(), L"同步完成。已存在录音的记录个数：2，附带录音的个数：5，共5个录音文件");
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(IndexEntries(), 5u);
    for (const Standin::CallRecord& call : book.content.calls) {
        const std::string& path = call.recordings[0].path;
        EXPECT_EQ(ReadFile(LocalFile(path)), phone->Store().ReadRecording(path).value_or("")) << path;
    }
}

// The telephone hangs up on the third window of received calls: the load asks nothing more and
// says so, and the page reads as without a telephone.
TEST_F(CallRecordFaultTest, LoadEndsAtOnceWhenTheTelephoneHangsUp)
{
    PhoneBook book;
    for (int i = 0; i < 30; ++i)
        book.Add(1, 1 + i % 28, 9 + i / 28, "1380000" + std::to_string(1000 + i), L"", 0);
    book.Add(2, 28, 20, "02155501234", L"", 0);
    phone->Inject(Fault(FaultKind::HangUp).For("query.children", Type::CallRecords).Skip(2));
    Start(book);
    dialog->OnCommand(ControlId::NavCallRecord);
    CallRecord& page = Page();
    EXPECT_TRUE(WaitFor([] { return Message() == kCheckUsb; }));
    Drain(TaskThread::GetDeviceThread());

    EXPECT_EQ(page.statusLabel->labelText, L"0 条");
    EXPECT_FALSE(page.deviceListRequested) << "the next show loads again";
    // The telephone that hung up has gone: its rows go with it.
    EXPECT_TRUE(WaitFor([&page] { return page.deviceList->GetItemCount() == 0; }));
    EXPECT_TRUE(Shown().empty()) << "no offer to load again from a telephone that is gone";
    const std::vector<Heard> heard = HeardRequests();
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back(), (Heard{"query.children", "45", 0, 10})) << "nothing asked after it";
    EXPECT_EQ(std::count_if(heard.begin(), heard.end(), [](const Heard& h) { return h.begin >= 0; }), 3);
}

// The telephone hangs up on the last request of a call type: no problem list offers to load
// again from a telephone that is gone.
struct LastRequest {
    const char* name;
    int type; // of the request it hangs up on
};

void PrintTo(const LastRequest& c, std::ostream* out)
{
    *out << c.name;
}

const LastRequest LastRequests[] = {
    {"count_of_received_calls", Type::ReceivedCalls},
    {"only_window_of_received_calls", Type::CallRecords},
};

class HangUpOnLastRequestTest : public CallRecordFaultTest, public ::testing::WithParamInterface<LastRequest> {};

TEST_P(HangUpOnLastRequestTest, EndsTheLoadWithoutAProblemList)
{
    PhoneBook book;
    for (int i = 0; i < 3; ++i)
        book.Add(1, 1 + i, 9, "1380000" + std::to_string(1000 + i), L"", 0);
    phone->Inject(Fault(FaultKind::HangUp).For("query.children", GetParam().type));
    Start(book);
    dialog->OnCommand(ControlId::NavCallRecord);
    CallRecord& page = Page();
    EXPECT_TRUE(WaitFor([] { return Message() == kCheckUsb; }));
    Drain(TaskThread::GetDeviceThread());

    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(Message(), kCheckUsb);
    EXPECT_EQ(page.statusLabel->labelText, L"0 条");
    EXPECT_FALSE(page.deviceListRequested);
    const std::vector<Heard> heard = HeardRequests();
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back().type, std::to_string(GetParam().type)) << "nothing asked after it";
}

INSTANTIATE_TEST_SUITE_P(Telephone, HangUpOnLastRequestTest, ::testing::ValuesIn(LastRequests),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CallRecordFaultTest, CopyOfAllRecordingsEndsAtOnceWhenTheTelephoneHangsUp)
{
    PhoneBook book = CallsWithRecordings(5);
    // Position 0 and its file pass, position 1 passes; the telephone hangs up on its file.
    phone->Inject(Fault(FaultKind::HangUp).For("query.children", Type::Recordings).Skip(3));
    Start(book);
    CallRecord& page = ShowPage(5);

    RunOnDeviceThread(ControlId::ExtraButton);
    EXPECT_EQ(Message(), kCheckUsb);
    EXPECT_EQ(Shown(), std::vector<std::wstring>{L"1. 获取所有录音文件内容失败。" + kRule});
    EXPECT_EQ(page.recordingResume, 1);
    EXPECT_EQ(IndexEntries(), 1u) << "what was stored is listed";
    EXPECT_EQ(HeardRequests().back(), (Heard{"query.children", "46", 1})) << "nothing asked after it";
}

TEST_F(CallRecordFaultTest, CopyOfCheckedRecordsEndsAtOnceWhenTheTelephoneHangsUp)
{
    PhoneBook book = CallsWithRecordings(3);
    // The first call's list and file pass, the second call's list passes; the telephone hangs up
    // on its file.
    phone->Inject(Fault(FaultKind::HangUp).For("query.children", Type::Recordings).Skip(3));
    Start(book);
    CallRecord& page = ShowPage(3);

    CopyChecked({0, 1, 2});
    EXPECT_EQ(Message(), kCheckUsb);
    EXPECT_EQ(Shown(), std::vector<std::wstring>{L"1. 2号，获取录音文件内容失败。" + kRule});
    EXPECT_TRUE(page.deviceList->GetCheck(2)) << "not copied, still checked";
    EXPECT_TRUE(page.deviceList->isEnabled());
    EXPECT_EQ(IndexEntries(), 1u);
    EXPECT_EQ(HeardRequests().back(), (Heard{"query.children", "46", 1})) << "nothing asked after it";
    // The list of the telephone that went goes; the text that says why the copy ended stays.
    EXPECT_TRUE(WaitFor([&page] { return page.deviceList->GetItemCount() == 0; }));
    EXPECT_EQ(Message(), kCheckUsb);
}

// A count no telephone holds is a count that could not be read: nothing is asked up to it.
struct InflatedCount {
    const char* name;
    const char* method;
    int type;
    const wchar_t* countLabel; // after the load
    int loaded;
    const wchar_t* problem; // what the load lists, when anything
};

void PrintTo(const InflatedCount& c, std::ostream* out)
{
    *out << c.name;
}

const InflatedCount InflatedCounts[] = {
    {"all_calls", "getcount", Type::CallRecords, L"0 条", 15, nullptr},
    {"received_calls", "query.children", Type::ReceivedCalls, L"15 条", 3, L"1. 无法从电话获取已接电话的个数，请检查USB连接。"},
    {"recordings", "query.children", Type::RecordingCount, L"15 条", 15, nullptr},
};

class InflatedCountTest : public CallRecordFaultTest, public ::testing::WithParamInterface<InflatedCount> {};

TEST_P(InflatedCountTest, AsksForNothingUpToIt)
{
    const InflatedCount& c = GetParam();
    PhoneBook book;
    for (int i = 0; i < 12; ++i)
        book.Add(1, 1 + i, 9, "1380013800" + std::to_string(i % 10), L"", 1);
    for (int i = 0; i < 3; ++i)
        book.Add(2, 20 + i, 10, "02155501234", L"", 0);
    phone->Inject(Fault(FaultKind::InflateCount).For(c.method, c.type).Counting(1000000000));
    Start(book);
    CallRecord& page = ShowPage(c.loaded);
    EXPECT_EQ(page.statusLabel->labelText, c.countLabel);
    const auto windows = [this](int calltype) {
        int count = 0;
        for (const json::Object& request : phone->Requests())
            count += request["type"].As<json::String>().Value() == "45" && request.Find("data") != request.End() &&
                request["data"]["calltype"].As<json::Number>().Value() == calltype;
        return count;
    };
    EXPECT_EQ(windows(1), c.type == Type::ReceivedCalls ? 0 : 3);
    EXPECT_EQ(windows(2), 1);
    const std::vector<std::wstring> shown = Shown();
    if (c.problem) {
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_TRUE(shown[0].starts_with(c.problem)) << shown[0];
    } else {
        EXPECT_TRUE(shown.empty());
    }

    if (c.type != Type::RecordingCount)
        return;
    const std::size_t heard = phone->Requests().size();
    RunOnDeviceThread(ControlId::ExtraButton);
    EXPECT_EQ(Message(), L"无法从电话获取录音的个数，请检查USB连接。");
    EXPECT_EQ(Shown(), std::vector<std::wstring>{L"1. 无法从电话获取录音的个数，请检查USB连接。" + kRule});
    const std::vector<Heard> after = HeardRequests();
    EXPECT_EQ(std::count_if(after.begin() + static_cast<long>(heard), after.end(),
                            [](const Heard& h) { return h.type == "46"; }),
              0);
}

INSTANTIATE_TEST_SUITE_P(Telephone, InflatedCountTest, ::testing::ValuesIn(InflatedCounts),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
