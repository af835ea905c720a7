#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <tuple>

#include "app/records/CallRecordIds.h"
#include "app/records/calls/CallRecordFiles.h"
#include "app/shell/ButtonST.h"
#include "app/shell/SearchTextBox.h"
#include "app/shell/StaticX.h"
#include "app/shell/UiSupport.h"
#include "json/Reader.h"
#include "protocol/ProtocolConstants.h"
#include "tests/records/CallPageFixture.h"

namespace {

using namespace CallPageTest;

// The call-record requests the telephone heard: method, type and, for record windows, the call
// type and the window.
using Heard = std::tuple<std::string, std::string, int, int, int>;

// Keeps only requests of the four call-record types. A query.children of type "45" is recorded
// with its calltype, begin and count read from its data, and every other request with -1 in those
// three places, so whole sequences can be compared.
std::vector<Heard> CallRequests(const Standin::Phone& phone)
{
    std::vector<Heard> heard;
    for (const json::Object& request : phone.Requests()) {
        const std::string type = request["type"].As<json::String>().Value();
        if (type != "45" && type != "51" && type != "52" && type != "53")
            continue;
        const std::string method = request["method"].As<json::String>().Value();
        if (type != "45" || method != "query.children") {
            heard.emplace_back(method, type, -1, -1, -1);
            continue;
        }
        const json::Object& data = request["data"].As<json::Object>();
        const auto number = [&data](const char* key) { return static_cast<int>(data[key].As<json::Number>().Value()); };
        heard.emplace_back(method, type, number("calltype"), number("begin"), number("count"));
    }
    return heard;
}

// 12 received calls (every third with a recording), no dialled and 3 missed calls.
PhoneBook TwelveReceivedThreeMissed()
{
    PhoneBook book;
    for (int i = 0; i < 12; ++i)
        book.Add(1, 1 + i, 9, "1380013800" + std::to_string(i % 10), i == 0 ? L"" : L"张三", i % 3 == 0 ? 1 : 0);
    for (int i = 0; i < 3; ++i)
        book.Add(2 + i % 2, 20 + i, 10, "02155501234", L"", 0);
    return book;
}

// An index of a received call with a recording, a local recording, an entry without start time
// that stands for two files, and an element that is no call record.
std::string SampleIndex(const fs::path& folder)
{
    CallRecordInfo received;
    received.name = L"李四";
    received.tel = L"13900000000";
    received.type = 1;
    received.datetime = L"2015-03-02 08:00:00";
    received.duration = 65;
    received.IsRc = 1;
    received.rcCount = 1;
    received.indexRecord = 3;
    received.rcPath =
        Util::Text::StringOp::FromUTF8((folder / "2015-03" / "2015-03-02_08-00-00_13900000000-in.mp3").string());
    CallRecordInfo local = received;
    local.name = L"2015-03-04_09-10-11_0000-loc.mp3";
    local.tel = L"";
    local.type = 5;
    local.datetime = L"2015-03-04 09:10:11";
    local.duration = 3725;
    local.indexRecord = 4;
    local.rcPath = L"/old/2015-03/2015-03-04_09-10-11_0000-loc.mp3";
    CallRecordInfo files = received;
    files.datetime = L"";
    files.type = 4;
    // Two files in one rcPath; the "@42" suffix on the first comes back as that file's duration
    // column in the local tab.
    files.rcPath = L"/old/2015-03-05/2015-03-05 10-00-00.mp3@42;/old/2015-03-06/2015-03-06 11-00-00.mp3";
    json::Array index;
    index.push_back(CallRecordToJson(received));
    index.push_back(CallRecordToJson(local));
    index.push_back(json::String("not a record"));
    index.push_back(CallRecordToJson(files));
    return CallRecords::IndexText(index);
}

using CallRecordPageTest = CallPageFixture;

TEST_F(CallRecordPageTest, ControlsSitWhereTheLayoutPutsThem)
{
    StartWithoutTelephone();
    CallRecord& page = ShowPage(-1);
    // Each control is found by its id and its geometry compared with where the layout places it.
    const struct {
        int id;
        QRect place;
    } places[] = {
        {ControlId::RecordTabs, Ui::Rect(550, 20, 1010, 400)},
        {ControlId::PcList, Ui::Rect(550, 45, 1010, 400)},
        {ControlId::LocalList, Ui::Rect(550, 45, 1010, 400)},
        {ControlId::MissedList, Ui::Rect(550, 45, 1010, 400)},
        {ControlId::DeviceList, Ui::Rect(10, 85, 472, 499)},
        {ControlId::TypeFilter, Ui::Rect(570, 468, 645, 495)},
        {ControlId::FieldSelector, Ui::Rect(650, 468, 725, 495)},
        {ControlId::SearchPanel, Ui::Rect(730, 465, 932, 492)},
        {ControlId::PlayButton, Ui::Rect(600, 435, 670, 457)},
        {ControlId::ConvertButton, Ui::Rect(680, 435, 750, 457)},
        {ControlId::ExportButton, Ui::Rect(690, 435, 760, 457)},
        {ControlId::PcDeleteButton, QRect(780, 435, 70, 22)},
    };
    for (const auto& item : places) {
        QWidget* control = Ui::FindControl(&page, item.id);
        ASSERT_NE(control, nullptr) << item.id;
        EXPECT_EQ(control->geometry(), item.place) << item.id;
    }
    QStringList captions;
    for (int tab = 0; tab < page.tabs->count(); ++tab)
        captions << page.tabs->tabText(tab);
    EXPECT_EQ(captions, QStringList({"所有记录", "本地录音", "留言", "已接", "已拨", "未接"}));
    const auto headings = [](const DataList* list) {
        std::vector<std::wstring> texts;
        for (int column = 0; column < list->GetColumnCount(); ++column)
            texts.push_back(
                list->findChild<QTableView*>()->model()->headerData(column, Qt::Horizontal).toString().toStdWString());
        return texts;
    };
    const std::vector<std::wstring> recordHeadings{L"联系人或通话号码", L"通话时间", L"时长", L""};
    for (const DataList* list :
         {page.pcList, page.deviceList, page.messageList, page.receivedList, page.dialledList, page.missedList})
        EXPECT_EQ(headings(list), recordHeadings);
    EXPECT_EQ(headings(page.localList), (std::vector<std::wstring>{L"开始时间", L"时长", L"文件名", L""}));
    QStringList entries;
    for (int i = 0; i < page.typeFilter->count(); ++i)
        entries << page.typeFilter->itemText(i) + QString::number(page.typeFilter->itemData(i).toInt());
    EXPECT_EQ(entries, QStringList({"所有通话0", "已拨电话1", "已接电话2", "未接电话3", "留言电话4"}));
    EXPECT_EQ(page.fieldSelector->currentText(), "所有字段");
    EXPECT_FALSE(page.convertButton->isVisible());
    EXPECT_FALSE(page.toPhoneButton->isVisible());
    EXPECT_FALSE(page.phoneDeleteButton->isVisible());
    EXPECT_TRUE(page.extraButton->isVisible());
    EXPECT_TRUE(page.allRecordingsLabel->isVisible());
    EXPECT_EQ(page.toPcButton->toolTip(), "将选中的通话记录及附带的录音文件同步到本地计算机");
    EXPECT_EQ(page.extraButton->toolTip(), "同步所有录音及录音文件");
    EXPECT_EQ(page.currentList, page.pcList);
    // No telephone: the count reads 0 and the next show tries again.
    EXPECT_TRUE(WaitFor([&] { return page.statusLabel->labelText == L"0 条"; }));
    Drain(TaskThread::GetDeviceThread());
    EXPECT_FALSE(page.deviceListRequested);
}

TEST_F(CallRecordPageTest, TheTelephoneIsReadTypeByTypeInWindowsOfFive)
{
    Start(TwelveReceivedThreeMissed());
    CallRecord& page = ShowPage(15);
    const std::string query = "query.children";
    // The twelve received calls arrive in windows of five: 0–4, 5–9 and 10–11. The field named
    // "count" carries the last index of each window, not its length, and the three missed calls
    // come in a single window 0–2.
    EXPECT_EQ(CallRequests(*phone),
              (std::vector<Heard>{
                  {"getcount", "45", -1, -1, -1},
                  {query, "52", -1, -1, -1},
                  {query, "45", 1, 0, 4},
                  {query, "45", 1, 5, 9},
                  {query, "45", 1, 10, 11},
                  {query, "51", -1, -1, -1},
                  {query, "53", -1, -1, -1},
                  {query, "45", 2, 0, 2},
              }));
    EXPECT_EQ(page.statusLabel->labelText, L"15 条");
    ASSERT_EQ(page.deviceList->GetItemCount(), 15);
    EXPECT_EQ(page.deviceList->GetItemText(0, 0), L"13800138000[已接]");
    EXPECT_EQ(page.deviceList->GetItemText(0, 1), L"2015-03-01 09:00:00");
    EXPECT_EQ(page.deviceList->GetItemText(0, 2), L"0:30");
    EXPECT_EQ(page.deviceList->GetItemImage(0, 3), g_soundsImage);
    EXPECT_EQ(page.deviceList->GetItemImage(1, 3), -1);
    EXPECT_EQ(page.deviceList->GetItemText(1, 0), L"张三[已接]");
    EXPECT_EQ(page.deviceList->GetItemText(14, 0), L"02155501234[未接]");
    EXPECT_EQ(g_callRecordTotal, 15);

    // Shown again after a load that found records: nothing more is asked.
    const std::size_t heard = phone->Requests().size();
    dialog->OnCommand(ControlId::NavHome);
    dialog->OnCommand(ControlId::NavCallRecord);
    Drain(TaskThread::GetDeviceThread());
    EXPECT_EQ(phone->Requests().size(), heard);
}

TEST_F(CallRecordPageTest, AFailedWindowIsReportedOnceAndTheUserMayLoadAgain)
{
    PhoneBook book = TwelveReceivedThreeMissed();
    // The second window of received calls fails once.
    phone->Inject(Standin::Fault(Standin::FaultKind::Refuse).For("query.children", 45).Skip(1));
    // Answering Ok restarts the load from the count request, and the list still ends with 15 rows,
    // with none doubled.
    Modal::Hook::NextAnswer(DialogResult::Ok);
    Start(book);
    CallRecord& page = ShowPage(15);
    const std::vector<std::wstring> shown = Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0],
              L"1. 第 6 条到第 10条通话记录加载失败，请检查USB里连接。\n" + std::wstring(36, L'\u2014') + L"\n");
    // Loaded again from the count on: every record once.
    EXPECT_EQ(page.deviceList->GetItemCount(), 15);

    // Cancelled, the load goes on with the other types.
    phone->Inject(Standin::Fault(Standin::FaultKind::Refuse).For("query.children", 45).Skip(1));
    // With Cancel the refused window is dropped and loading goes on with the other types: 15 − 5 =
    // 10 records.
    Modal::Hook::NextAnswer(DialogResult::Cancel);
    // Posted straight to the device thread, as a new load from the telephone would run.
    TaskThread::GetDeviceThread()->Post(&CallRecord::LoadFromDeviceTask, &page);
    EXPECT_TRUE(WaitFor([&] { return Message() == L"通话记录加载完成。共加载10条"; }));
    EXPECT_EQ(page.deviceList->GetItemCount(), 10);
    EXPECT_EQ(Shown().size(), 1u);
}

TEST_F(CallRecordPageTest, TheIndexFillsThePcSideAndKeepsWhatItCannotList)
{
    StartWithoutTelephone();
    const std::string index = SampleIndex(Folder());
    WriteFile(Folder() / "thjl.dat", index);
    CallRecord& page = ShowPage(-1);
    EXPECT_TRUE(WaitFor([] { return !Modal::Hook::TakeShown().empty(); }));
    EXPECT_EQ(Column(page.pcList, 0), (std::vector<std::wstring>{L"李四[已接]", L"本地录音", L"李四[留言]"}));
    EXPECT_EQ(page.pcList->GetItemImage(0, 3), g_soundsImage);
    EXPECT_EQ(Column(page.receivedList, 2), (std::vector<std::wstring>{L"1:05"}));
    // The entry with no start time is not listed as a message; its files appear only in the local
    // tab, one row each.
    EXPECT_EQ(page.messageList->GetItemCount(), 0);
    // The local recording in its three columns, then one row per file of the entry without time.
    EXPECT_EQ(Column(page.localList, 0),
              (std::vector<std::wstring>{L"2015-03-04 09:10:11", L"2015-03-05 10-00-00", L"2015-03-06 11-00-00"}));
    // 3725 seconds shows as 1:02:05 (3600 + 120 + 5). The file rows show their "@" suffix, or 0
    // when there is none.
    EXPECT_EQ(Column(page.localList, 1), (std::vector<std::wstring>{L"1:02:05", L"42", L"0"}));
    EXPECT_EQ(Column(page.localList, 2),
              (std::vector<std::wstring>{L"2015-03-04_09-10-11_0000-loc.mp3", L"2015-03-05 10-00-00.mp3@42",
                                         L"2015-03-06 11-00-00.mp3"}));
    // Rows made from single files of an entry carry no record of their own, which is why there are
    // three records for five list rows.
    EXPECT_EQ(page.localList->rowData[1], nullptr);
    EXPECT_EQ(page.records.size(), 3u);
    // Four elements: three records plus the string that is no record.
    EXPECT_EQ(page.index.Size(), 4u);

    // A deletion saves the index with the element it could not list.
    page.receivedList->SetCheck(0, true);
    // Tab 3 is the received tab, so the checked row in receivedList is the one deleted.
    page.tabs->setCurrentIndex(3);
    Modal::Hook::NextAnswer(DialogResult::Ok);
    page.OnCommand(ControlId::PcDeleteButton);
    const std::string saved = ReadFile(Folder() / "thjl.dat");
    EXPECT_NE(saved.find("not a record"), std::string::npos);
    EXPECT_EQ(saved.find("13900000000-in"), std::string::npos);
}

TEST_F(CallRecordPageTest, AnIndexThatCannotBeReadIsNeverSavedOver)
{
    Start(TwelveReceivedThreeMissed());
    const std::string broken = "[{\"name\" : \"cut short";
    WriteFile(Folder() / "thjl.dat", broken);
    CallRecord& page = ShowPage(15);
    // The page marks the index unreadable and reports it once when it loads.
    EXPECT_TRUE(page.indexUnreadable);
    std::vector<std::wstring> shown = Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind(L"通话记录索引文件 thjl.dat 无法读取（", 0), 0u);

    page.deviceList->SetCheck(0, true);
    RunOnDeviceThread(ControlId::ToPcButton);
    RunOnDeviceThread(ControlId::ExtraButton);
    shown = Shown();
    // Both kinds of copy are refused with the same message, so the broken file is left as it was
    // and no month folder is created.
    EXPECT_EQ(shown,
              std::vector<std::wstring>(2, L"通话记录索引文件 thjl.dat 未能读取，为免丢失其中的记录，没有进行同步。"));
    EXPECT_EQ(ReadFile(Folder() / "thjl.dat"), broken);
    EXPECT_FALSE(fs::exists(Folder() / "2015-03"));
    // A refused copy leaves the device list usable.
    EXPECT_TRUE(page.deviceList->isEnabled());

    // Mended, as the message asks, and the page opened again: the file is read and copies go on.
    WriteFile(Folder() / "thjl.dat", SampleIndex(Folder()));
    dialog->OnCommand(ControlId::NavHome);
    dialog->OnCommand(ControlId::NavCallRecord);
    EXPECT_TRUE(WaitFor([&] { return page.pcList->GetItemCount() == 3; }));
    Drain(TaskThread::GetFileThread());
    Drain(TaskThread::GetDeviceThread());
    EXPECT_FALSE(page.indexUnreadable);
    Shown();
    page.deviceList->SetCheck(0, true);
    RunOnDeviceThread(ControlId::ToPcButton);
    EXPECT_EQ(Message(), L"同步完成。附带录音的个数：1，共1个录音文件");
    // The four elements of the sample index plus the one call copied.
    EXPECT_EQ(CallRecords::ReadIndexFile(Util::Text::StringOp::FromUTF8(Folder().string())).elements.Size(), 5u);
}

TEST_F(CallRecordPageTest, FilterSearchSortAndTabsRebuildTheAllRecordsList)
{
    StartWithoutTelephone();
    json::Array index;
    const struct {
        int type;
        const wchar_t* name;
        const wchar_t* tel;
        const wchar_t* time;
        int duration;
    } rows[] = {
        {0, L"Wang", L"13812345678", L"2015-03-01 10:00:00", 20},
        {1, L"", L"02166138000", L"2015-03-03 10:00:00", 5},
        {2, L"Li", L"555", L"2015-03-02 10:00:00", 0},
        {3, L"", L"666", L"2015-02-01 10:00:00", 0},
        {4, L"Zhao", L"777", L"2015-01-01 10:00:00", 9},
        {5, L"x.mp3", L"", L"2015-03-04 10:00:00", 30},
    };
    // Types 0 to 5 map to dialled, received, missed (both 2 and 3), message and local recording,
    // as the filter results below show.
    for (const auto& row : rows) {
        CallRecordInfo record;
        record.type = row.type;
        record.name = row.name;
        record.tel = row.tel;
        record.datetime = row.time;
        record.duration = row.duration;
        index.push_back(CallRecordToJson(record));
    }
    WriteFile(Folder() / "thjl.dat", CallRecords::IndexText(index));
    CallRecord& page = ShowPage(-1);
    ASSERT_EQ(page.pcList->GetItemCount(), 6);

    // Filter index 3 keeps both the type 2 and the type 3 rows, Li and 666, as missed.
    page.typeFilter->setCurrentIndex(3);
    EXPECT_EQ(Column(page.pcList, 0), (std::vector<std::wstring>{L"Li[未接]", L"666[未接]"}));
    page.typeFilter->setCurrentIndex(4);
    EXPECT_EQ(Column(page.pcList, 0), (std::vector<std::wstring>{L"Zhao[留言]"}));
    page.typeFilter->setCurrentIndex(0);
    EXPECT_EQ(page.pcList->GetItemCount(), 6);

    // Typed into the search box: every change narrows the list.
    QLineEdit* edit = page.searchBox->edit;
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    edit->setFocus();
    ASSERT_TRUE(WaitFor([&] { return page.searchBox->typing == 1; }));
    // "138" is found in Wang's number 13812345678 and in 02166138000.
    QTest::keyClicks(edit, "138");
    EXPECT_EQ(Column(page.pcList, 0), (std::vector<std::wstring>{L"Wang[已拨]", L"02166138000[已接]"}));
    edit->setText("03-01");
    EXPECT_EQ(page.pcList->GetItemCount(), 0);
    edit->setText("wang");
    EXPECT_EQ(page.pcList->GetItemCount(), 0);
    // With the field selector at index 3, "2015-03" keeps the four rows whose start time is in
    // March and drops the February and January ones.
    page.fieldSelector->setCurrentIndex(3);
    edit->setText("2015-03");
    EXPECT_EQ(page.pcList->GetItemCount(), 4);
    // The type filter stacks on the search: only the received row in March is left.
    page.typeFilter->setCurrentIndex(2);
    edit->setText("2015-03");
    EXPECT_EQ(Column(page.pcList, 0), (std::vector<std::wstring>{L"02166138000[已接]"}));
    // Clearing the search leaves the type filter in force, so the one received row remains.
    edit->clear();
    EXPECT_EQ(Column(page.pcList, 0), (std::vector<std::wstring>{L"02166138000[已接]"}));

    // Sorting shows every record again, first ascending, then descending.
    emit page.pcList->columnClicked(2);
    // A first click sorts ascending: 0, 0, 5, 9, 20 and 30 seconds as 0:00 to 0:30. A second click
    // on the same column reverses the order.
    EXPECT_EQ(Column(page.pcList, 2),
              (std::vector<std::wstring>{L"0:00", L"0:00", L"0:05", L"0:09", L"0:20", L"0:30"}));
    emit page.pcList->columnClicked(2);
    EXPECT_EQ(Column(page.pcList, 2).front(), L"0:30");
    emit page.pcList->columnClicked(1);
    EXPECT_EQ(Column(page.pcList, 1).front(), L"2015-01-01 10:00:00");
    emit page.pcList->columnClicked(0);
    EXPECT_EQ(Column(page.pcList, 0).front(), L"本地录音"); // no number sorts first

    // Tabs: the filters work on the first tab only; select-all and invert act on the tab shown.
    page.tabs->setCurrentIndex(2);
    EXPECT_EQ(page.currentList, page.messageList);
    EXPECT_TRUE(page.messageList->isVisible());
    EXPECT_FALSE(page.pcList->isVisible());
    EXPECT_FALSE(page.typeFilter->isEnabled());
    EXPECT_FALSE(page.searchBox->isEnabled());
    page.pcSelectAll->click();
    EXPECT_TRUE(page.messageList->GetCheck(0));
    EXPECT_FALSE(page.pcList->GetCheck(0));
    emit page.pcInvertLink->linkActivated("#");
    EXPECT_FALSE(page.messageList->GetCheck(0));
    page.tabs->setCurrentIndex(0);
    EXPECT_TRUE(page.fieldSelector->isEnabled());
    EXPECT_EQ(page.currentList, page.pcList);
}

TEST_F(CallRecordPageTest, DeletionTakesEachRecordsOwnEntryRowsAndFiles)
{
    StartWithoutTelephone();
    const fs::path folder = Folder();
    // One call with three recordings (three entries of one "indexRecord"), and a file outside.
    json::Array index;
    std::vector<fs::path> files;
    for (int minute = 0; minute < 3; ++minute) {
        CallRecordInfo record;
        record.type = 1;
        record.tel = L"555";
        record.datetime = L"2015-03-01 10:0" + std::to_wstring(minute) + L":00";
        record.IsRc = 1;
        // All three share indexRecord 9, as one call's recordings do, so a deletion has to tell
        // them apart by record.
        record.indexRecord = 9;
        files.push_back(folder / "2015-03" / ("2015-03-01_10-0" + std::to_string(minute) + "-00_555-in.mp3"));
        WriteFile(files.back(), "sound");
        record.rcPath = Util::Text::StringOp::FromUTF8(files.back().string());
        index.push_back(CallRecordToJson(record));
    }
    const fs::path outside = env.Root() / "elsewhere.mp3";
    WriteFile(outside, "keep me");
    CallRecordInfo stray;
    stray.type = 5;
    stray.name = L"elsewhere.mp3";
    stray.datetime = L"2015-03-09 10:00:00";
    stray.indexRecord = 10;
    stray.rcPath = Util::Text::StringOp::FromUTF8(outside.string());
    index.push_back(CallRecordToJson(stray));
    WriteFile(folder / "thjl.dat", CallRecords::IndexText(index));
    CallRecord& page = ShowPage(-1);
    ASSERT_EQ(page.pcList->GetItemCount(), 4);

    // Cancel changes nothing.
    page.pcList->SetCheck(1, true);
    // Cancel at the confirmation leaves rows and files as they were; only the question was shown.
    Modal::Hook::NextAnswer(DialogResult::Cancel);
    page.OnCommand(ControlId::PcDeleteButton);
    EXPECT_EQ(Shown(), std::vector<std::wstring>{L"确定要删除选中的 通话记录 及 附带的录音文件 吗？"});
    EXPECT_EQ(page.pcList->GetItemCount(), 4);
    EXPECT_TRUE(fs::exists(files[1]));

    // The second recording goes, with its file, its entry and its row in the tab.
    Modal::Hook::NextAnswer(DialogResult::Ok);
    page.OnCommand(ControlId::PcDeleteButton);
    EXPECT_FALSE(fs::exists(files[1]));
    EXPECT_TRUE(fs::exists(files[0]));
    EXPECT_TRUE(fs::exists(files[2]));
    EXPECT_EQ(Column(page.receivedList, 1),
              (std::vector<std::wstring>{L"2015-03-01 10:00:00", L"2015-03-01 10:02:00"}));
    EXPECT_EQ(Column(page.pcList, 1),
              (std::vector<std::wstring>{L"2015-03-01 10:00:00", L"2015-03-01 10:02:00", L"2015-03-09 10:00:00"}));
    EXPECT_EQ(Message(), L"共删除 1 条通话记录及其附带的录音文件");
    // The saved index has three elements, and the 10:02 recording has moved up to the second
    // place. The CSV in the folder is also written again and still holds it.
    const CallRecords::IndexFile saved = CallRecords::ReadIndexFile(Util::Text::StringOp::FromUTF8(folder.string()));
    ASSERT_EQ(saved.elements.Size(), 3u);
    EXPECT_EQ(CallRecordFromJson(saved.elements[1].As<json::Object>())->datetime, L"2015-03-01 10:02:00");
    EXPECT_NE(ReadFile(folder / "callInThjl.csv").find("10:02:00"), std::string::npos);

    // Deleted in its tab, the local recording leaves the all-records list too; its file lies
    // outside the working folder and stays, which the problem list says.
    Shown();
    // Tab 1 is the local tab. The deletion there also removes the row from the all-records list,
    // leaving 2.
    page.tabs->setCurrentIndex(1);
    page.localList->SetCheck(0, true);
    Modal::Hook::NextAnswer(DialogResult::Ok);
    page.OnCommand(ControlId::PcDeleteButton);
    EXPECT_EQ(page.localList->GetItemCount(), 0);
    EXPECT_EQ(page.pcList->GetItemCount(), 2);
    EXPECT_TRUE(fs::exists(outside));
    // Two shown: the confirmation, then the problem list saying the file outside the working
    // folder was kept.
    const std::vector<std::wstring> shown = Shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_NE(shown[1].find(L"文件不在工作目录中，未删除："), std::wstring::npos);
}

TEST_F(CallRecordPageTest, TheIndexFollowsTheWorkingFolder)
{
    StartWithoutTelephone();
    WriteFile(Folder() / "thjl.dat", SampleIndex(Folder()));
    CallRecord& page = ShowPage(-1);
    ASSERT_EQ(page.pcList->GetItemCount(), 3);
    const fs::path first = Folder();
    const std::string before = ReadFile(first / "thjl.dat");

    const fs::path second = env.Root() / "新目录";
    // The hook answers the folder dialog with a folder that does not exist yet; opening the page
    // again reloads from it.
    Modal::Hook::NextFolder(Util::Text::StringOp::FromUTF8(second.string()));
    dialog->OnCommand(ControlId::NavHome);
    dialog->homePage->callRecordFolderButton->click();
    dialog->OnCommand(ControlId::NavCallRecord);
    // The page follows the new folder, creates it and lists nothing, and the index in the old
    // folder is left unchanged.
    EXPECT_TRUE(WaitFor([&] { return page.indexFolder == Util::Text::StringOp::FromUTF8(second.string()); }));
    EXPECT_EQ(page.pcList->GetItemCount(), 0);
    EXPECT_EQ(page.localList->GetItemCount(), 0);
    EXPECT_TRUE(fs::is_directory(second));
    EXPECT_EQ(ReadFile(first / "thjl.dat"), before);
}

} // namespace
