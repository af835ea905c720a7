/*
 * Shows call records in two places: the telephone's list on the left (deviceList) and the records
 * stored in the working folder on the right, as the combined list pcList plus one list per call
 * type behind six tabs. Loading, syncing and clearing run as tasks posted to the device or file
 * thread, which come back to widgets through PageTask::OnUi. The stored side keeps records, index
 * and indexFolder in step: a record is added to all three only while indexFolder still names the
 * current working folder and its index was readable, and SaveIndex writes that index back. Every
 * slot runs inside Guarded, so a thrown std::exception becomes a warning box instead of leaving
 * the Qt handler.
 */
#include "app/records/CallRecord.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>

#include <algorithm>
#include <array>
#include <exception>
#include <utility>

#include "app/media/files/MediaInfo.h"
#include "app/records/CallRecordIds.h"
#include "app/records/CallRecordTexts.h"
#include "app/records/PageTask.h"
#include "app/records/calls/CallRecordView.h"
#include "app/shell/AppInfo.h"
#include "app/shell/BitmapPicture.h"
#include "app/shell/ButtonST.h"
#include "app/shell/DataList.h"
#include "app/shell/DeviceEvents.h"
#include "app/shell/ErrorBox.h"
#include "app/shell/HomePage.h"
#include "app/shell/Modal.h"
#include "app/shell/ProgressBar.h"
#include "app/shell/SearchTextBox.h"
#include "app/shell/StaticX.h"
#include "app/shell/TaskThread.h"
#include "app/shell/UiSupport.h"
#include "protocol/ProtocolConstants.h"
#include "util/StringOp.h"

// Number of records in the telephone's list. ClearDeviceList sets it to zero from a device-thread
// task, and OnShowWindow reads it on the UI thread to decide whether to load the list again, hence
// atomic.
std::atomic<int> g_callRecordTotal{0};

namespace {

namespace CallType = Data::CallType;
using namespace CallRecordText;

// Set exactly on the lists made by MakeList, but added to pcList's existing extended style.
constexpr unsigned kListStyles =
    DataList::GridLines | DataList::SubItemImages | DataList::CheckBoxes | DataList::FullRowSelect;
// All six tab lists share this rectangle, 25 pixels below the tab widget's top so the tab bar
// stays visible; only currentList is shown at a time.
const QRect kTabListPlace = Ui::Rect(550, 45, 1010, 400);

struct Column {
    const wchar_t* heading;
    int width;
};
// The untitled fourth column holds the recording icon that AddRecordRow places; the local list
// puts the file name third because its rows show the start time first.
const std::array<Column, 4> kRecordColumns{{{L"联系人或通话号码", 185}, {L"通话时间", 135}, {L"时长", 70}, {L"", 53}}};
const std::array<Column, 4> kLocalColumns{{{L"开始时间", 156}, {L"时长", 70}, {L"文件名", 185}, {L"", 53}}};

// Column index equals position in the array, which AddRecordRow's sub-item indexes rely on.
void AddColumns(DataList* list, const std::array<Column, 4>& columns)
{
    for (std::size_t i = 0; i < columns.size(); ++i)
        list->InsertColumn(static_cast<int>(i), columns[i].heading, columns[i].width);
}

QPushButton* MakeButton(const QString& text, const QRect& place, int id, const QFont& font, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setGeometry(place);
    button->setFont(font);
    Ui::SetControlId(button, id);
    return button;
}

// Each entry's int is stored as item data and read back with currentData().toInt() by Search and
// ApplyTypeFilter.
QComboBox* MakeComboBox(const QRect& place, int id, const QFont& font,
                        std::initializer_list<std::pair<const wchar_t*, int>> entries, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setGeometry(place);
    box->setFont(font);
    // The boxes are 75 pixels wide: a slim arrow and padding keep four characters in view.
    box->setStyleSheet(QStringLiteral("QComboBox { padding: 1px 0px 1px 3px; } QComboBox::drop-down { width: 13px; }"));
    Ui::SetControlId(box, id);
    for (const auto& [text, data] : entries)
        box->addItem(Ui::ToQt(text), data);
    // The first entry of each box is the "all" choice, so a new page filters nothing.
    box->setCurrentIndex(0);
    // The open list is not bound to the closed box's width: it is as wide as its longest entry.
    QAbstractItemView* list = box->view();
    // Width of the longest entry plus the frame on both sides.
    list->setMinimumWidth(list->sizeHintForColumn(0) + 2 * list->frameWidth());
    return box;
}

// A disabled list is left as it is; otherwise every row's check box is flipped.
void InvertChecks(DataList* list)
{
    if (!list->isEnabled())
        return;
    for (int row = 0; row < list->GetItemCount(); ++row)
        list->SetCheck(row, !list->GetCheck(row));
}

} // namespace

// -1 marks a column never sorted; OnColumnClick treats anything but 1 as "sort ascending next".
CallRecord::CallRecord()
{
    for (int column = 0; column < 4; ++column)
        sortDirections[column] = -1;
}

CallRecord::~CallRecord() = default;

bool CallRecord::Create(const std::wstring& text, bool visible, const QRect& rect, QWidget* parent, int)
{
    BasePage::Create(text, visible, rect, parent, ControlId::CallRecordWindow);
    extraButton->setToolTip(QStringLiteral("同步所有录音及录音文件"));
    tabFont = Ui::MakeFont(14);

    tabs = new QTabWidget(this);
    tabs->setGeometry(Ui::Rect(550, 20, 1010, 400));
    tabs->setFont(tabFont);
    Ui::SetControlId(tabs, ControlId::RecordTabs);
    // Tab order must match the lists array in OnTabChange: 0 all, 1 local, 2 messages, 3 received,
    // 4 dialled, 5 missed. The tab pages stay empty; the lists are children of this page placed
    // over them.
    for (const wchar_t* caption : {L"所有记录", L"本地录音", L"留言", L"已接", L"已拨", L"未接"})
        tabs->addTab(new QWidget, Ui::ToQt(caption));

    pcList->setGeometry(kTabListPlace);
    // Raised so it draws above the tab widget created just before it.
    pcList->raise();
    // Tab 0 is current at start, so its list is the shown one.
    currentList = pcList;
    localList = MakeList(ControlId::LocalList, kTabListPlace);
    AddColumns(localList, kLocalColumns);
    messageList = MakeList(ControlId::MessageList, kTabListPlace);
    receivedList = MakeList(ControlId::ReceivedList, kTabListPlace);
    dialledList = MakeList(ControlId::DialledList, kTabListPlace);
    missedList = MakeList(ControlId::MissedList, kTabListPlace);
    for (DataList* list : {messageList, receivedList, dialledList, missedList})
        AddColumns(list, kRecordColumns);
    for (DataList* list : {localList, messageList, receivedList, dialledList, missedList})
        list->hide();

    toPhoneButton->hide();
    toPcButton->setToolTip(QStringLiteral("将选中的通话记录及附带的录音文件同步到本地计算机"));
    phoneDeleteButton->hide();
    pcList->SetView(DataList::View::Report);
    pcList->SetExtendedStyle(pcList->GetExtendedStyle() | kListStyles);
    pcList->InitSmallImageList();
    AddColumns(pcList, kRecordColumns);
    pcDeleteButton->setGeometry(780, 435, 70, 22);
    // The commands and filters below the lists stand on the PC panel: its drawing for this page
    // keeps the icon and caption at the right end, where no control covers them.
    pcPicture->LoadBitmap(L"/res/panel", L"/callRecordPc.bmp");

    deviceList = MakeList(ControlId::DeviceList, Ui::Rect(10, 85, 472, 499));
    AddColumns(deviceList, kRecordColumns);

    typeFilter = MakeComboBox(Ui::Rect(570, 468, 645, 495), ControlId::TypeFilter, tabFont,
                              {{L"所有通话", CallRecords::AllCalls},
                               {L"已拨电话", CallRecords::DialledCalls},
                               {L"已接电话", CallRecords::ReceivedCalls},
                               {L"未接电话", CallRecords::MissedCalls},
                               {L"留言电话", CallRecords::VoiceMessages}},
                              this);
    fieldSelector = MakeComboBox(Ui::Rect(650, 468, 725, 495), ControlId::FieldSelector, tabFont,
                                 {{L"所有字段", CallRecords::AllFields},
                                  {L"联系人", CallRecords::ContactField},
                                  {L"电话号码", CallRecords::NumberField},
                                  {L"通话时间", CallRecords::TimeField}},
                                 this);
    searchBox = new SearchTextBox;
    searchBox->Create(Ui::Rect(730, 465, 932, 492), this);
    searchBox->callback = &CallRecord::OnSearchText;
    searchBox->owner = this;

    playButton =
        MakeButton(QStringLiteral("播 放"), Ui::Rect(600, 435, 670, 457), ControlId::PlayButton, tabFont, this);
    convertButton =
        MakeButton(QStringLiteral("转 换"), Ui::Rect(680, 435, 750, 457), ControlId::ConvertButton, tabFont, this);
    // Export takes nearly the place convert would have; convert is hidden just below, so the two
    // never overlap on screen.
    exportButton =
        MakeButton(QStringLiteral("Excel导出"), Ui::Rect(690, 435, 760, 457), ControlId::ExportButton, tabFont, this);
    extraButton->show();
    allRecordingsLabel->show();
    convertButton->hide();

    for (QPushButton* button : {playButton, convertButton, exportButton})
        connect(button, &QPushButton::clicked, this, [this, button] { OnCommand(Ui::GetControlId(button)); });
    connect(phoneInvertLink, &QLabel::linkActivated, this, [this] { Guarded([this] { OnInvertDeviceList(); }); });
    connect(pcInvertLink, &QLabel::linkActivated, this, [this] { Guarded([this] { OnInvertCurrentList(); }); });
    connect(pcList, &DataList::columnClicked, this,
            [this](int column) { Guarded([this, column] { OnColumnClick(column); }); });
    connect(typeFilter, &QComboBox::currentIndexChanged, this, [this] { Guarded([this] { ApplyTypeFilter(); }); });
    connect(tabs, &QTabWidget::currentChanged, this, [this](int tab) { Guarded([this, tab] { OnTabChange(tab); }); });
    DeviceEvents& device = DeviceEvents::Instance();
    connect(&device, &DeviceEvents::removed, this, [this] { Guarded([this] { OnDeviceRemoved(); }); });
    connect(&device, &DeviceEvents::attached, this, [this] { Guarded([this] { OnDeviceAttached(); }); });
    return true;
}

// Unlike pcList, these lists get exactly kListStyles as their extended style.
DataList* CallRecord::MakeList(int id, const QRect& rect)
{
    auto* list = new DataList;
    list->Create(DataList::View::Report, rect, this, id);
    list->SetExtendedStyle(kListStyles);
    list->InitSmallImageList();
    return list;
}

// Returns false only for ids it does not know; a handler that throws still counts as handled
// because Guarded catches it. Sync tasks get this page as their void* argument.
bool CallRecord::OnCommand(int command)
{
    bool handled = true;
    Guarded([&] {
        switch (command) {
        case ControlId::ToPcButton:
            if (deviceList->isEnabled())
                TaskThread::GetDeviceThread()->Post(&CallRecord::SyncCheckedTask, this);
            break;
        case ControlId::ExtraButton: TaskThread::GetDeviceThread()->Post(&CallRecord::SyncAllTask, this); break;
        case ControlId::PcDeleteButton: DeleteChecked(); break;
        case ControlId::PhoneSelectAll:
            if (deviceList->isEnabled())
                SelectAll(phoneSelectAll, deviceList);
            break;
        case ControlId::PcSelectAll:
            if (currentList->isEnabled())
                SelectAll(pcSelectAll, currentList);
            break;
        case ControlId::PlayButton: PlayChecked(); break;
        case ControlId::ConvertButton: ConvertChecked(); break;
        case ControlId::ExportButton: ExportCurrentList(); break;
        default: handled = false;
        }
    });
    return handled;
}

// Catches std::exception only; its UTF-8 what() text is shown after the kFailed prefix.
void CallRecord::Guarded(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const std::exception& failure) {
        Warn(kFailed + Util::Text::StringOp::FromUTF8(failure.what()));
    }
}

// Runs the lookup on the UI thread through PageTask::OnUi, so task threads may call it too.
std::wstring CallRecord::WorkingFolder()
{
    return PageTask::OnUi([] { return HomePage::GetInstance()->GetPath(HomePage::CallRecordFolder); });
}

void CallRecord::Warn(const std::wstring& text)
{
    Modal::MessageBox(this, text, AppInfo::kApplicationTitle, Modal::Buttons::Ok, Modal::Icon::Warning);
}

void CallRecord::showEvent(QShowEvent* event)
{
    // Shown by a page switch, not by the main window coming back.
    if (!event->spontaneous())
        Guarded([this] { OnShowWindow(); });
    BasePage::showEvent(event);
}

// Example: the folder changed from A to B on the home page; indexFolder still says A, so the PC
// side is cleared, indexRequested drops to false and the index of B is loaded. indexFolder stays
// empty until a load sets it, so an unloaded page skips this check.
void CallRecord::OnShowWindow()
{
    // The working folder was changed on the home page, or its index could not be read and may have
    // been mended since: the PC side is read afresh.
    if (indexFolder && (*indexFolder != WorkingFolder() || indexUnreadable)) {
        ClearPcSide();
        indexRequested = false;
    }
    if (!indexRequested) {
        indexRequested = true;
        TaskThread::GetFileThread()->Post(&CallRecord::LoadIndexTask, this);
    }
    if (!deviceListRequested) {
        deviceListRequested = true;
        TaskThread::GetDeviceThread()->Post(&CallRecord::LoadFromDeviceTask, this);
        return;
    }
    // After the first request, an empty telephone list (none found, or cleared on removal) is read
    // again on every showing.
    if (g_callRecordTotal == 0)
        TaskThread::GetDeviceThread()->Post(&CallRecord::LoadFromDeviceTask, this);
}

void CallRecord::OnDeviceRemoved()
{
    // Queued behind any task still at work on the list, so that none fills it again.
    TaskThread::GetDeviceThread()->Post(&CallRecord::ClearDeviceListTask, this);
}

void CallRecord::ClearDeviceListTask(void* page)
{
    PageTask::Run([page] { static_cast<CallRecord*>(page)->ClearDeviceList(); });
}

// std::exchange empties listOnStrip, so a second call clears nothing more; ClearIfLatest leaves
// the strip alone if a newer message has replaced this one.
void CallRecord::ClearDeviceList()
{
    g_callRecordTotal = 0;
    // What the strip says of that list goes too; another page's text, or the failure the
    // telephone's going caused, stays.
    if (const std::optional<ProgressBar::Change> shown = std::exchange(listOnStrip, std::nullopt))
        ProgressBar::GetInstance()->ClearIfLatest(*shown);
    PageTask::OnUi([this] {
        deviceList->RemoveAllItems();
        deviceRecords.clear();
        statusLabel->SetLabelText(L"0" + kCountUnit);
    });
}

// While hidden nothing is loaded; the next showing loads, since removal left g_callRecordTotal at
// zero.
void CallRecord::OnDeviceAttached()
{
    if (!isVisible())
        return;
    deviceListRequested = true;
    TaskThread::GetDeviceThread()->Post(&CallRecord::LoadFromDeviceTask, this);
}

// Both missed kinds share one list; any other type gets null and appears only in pcList.
DataList* CallRecord::TypeList(int type) const
{
    switch (type) {
    case CallType::Dialled: return dialledList;
    case CallType::Received: return receivedList;
    case CallType::Missed:
    case CallType::MissedOther: return missedList;
    case CallType::VoiceMessage: return messageList;
    case CallType::LocalRecording: return localList;
    default: return nullptr;
    }
}

// Sub-item indexes are column indexes of the row just added. In the local list the label lands in
// columns 0 and 2, then the start time overwrites column 0; in other lists a local recording shows
// a fixed caption instead of its label.
void CallRecord::AddRecordRow(CallRecordInfo* record, DataList* list)
{
    std::wstring label = CallRecords::RecordLabel(*record);
    const std::wstring duration = FormatDuration(record->duration);
    if (record->type == CallType::LocalRecording && list == localList) {
        list->AddItemWithData(record, label);
        list->SetSubItemText(record->datetime, 0);
        list->SetSubItemText(duration, 1);
        list->SetSubItemText(label, 2);
    } else {
        if (record->type == CallType::LocalRecording)
            label = L"本地录音";
        list->AddItemWithData(record, label);
        list->SetSubItemText(record->datetime, 1);
        list->SetSubItemText(duration, 2);
    }
    // Records with a nonzero IsRc get the sound icon in column 3, if that image was loaded (-1
    // means it was not).
    if (record->IsRc != 0) {
        list->SetSubItemText(L"", 3);
        if (g_soundsImage != -1)
            list->SetItemImage(list->lastRow, 3, g_soundsImage);
    }
}

// Painting is held off while every row is removed and added again.
void CallRecord::RebuildAllRecordsList(const std::vector<CallRecordInfo*>& shown)
{
    pcList->setUpdatesEnabled(false);
    pcList->RemoveAllItems();
    for (CallRecordInfo* record : shown)
        AddRecordRow(record, pcList);
    pcList->setUpdatesEnabled(true);
}

// Static because the search box keeps a plain function pointer and an owner; a null owner is
// ignored.
void CallRecord::OnSearchText(void* owner, const std::wstring& text)
{
    if (auto* page = static_cast<CallRecord*>(owner))
        page->Guarded([page, &text] { page->Search(text); });
}

// An empty search falls back to the type filter alone; only pcList is rebuilt, the tab lists are
// not filtered.
void CallRecord::Search(const std::wstring& text)
{
    if (text.empty()) {
        ApplyTypeFilter();
        return;
    }
    const int filter = typeFilter->currentData().toInt();
    const int field = fieldSelector->currentData().toInt();
    std::vector<CallRecordInfo*> shown;
    for (const auto& record : records) {
        if (CallRecords::PassesTypeFilter(*record, filter) && CallRecords::MatchesSearch(*record, field, text))
            shown.push_back(record.get());
    }
    RebuildAllRecordsList(shown);
}

void CallRecord::ApplyTypeFilter()
{
    const int filter = typeFilter->currentData().toInt();
    std::vector<CallRecordInfo*> shown;
    for (const auto& record : records) {
        if (CallRecords::PassesTypeFilter(*record, filter))
            shown.push_back(record.get());
    }
    RebuildAllRecordsList(shown);
}

// The records themselves are sorted, so later filtering keeps this order; the rebuild shows every
// record, dropping any filter or search in effect. Clicks on one column go ascending, descending,
// ascending: -1 gives ascending and stores 1, 1 gives descending and stores 0.
void CallRecord::OnColumnClick(int column)
{
    const bool ascending = sortDirections[column] != 1;
    sortDirections[column] = ascending ? 1 : 0;
    std::sort(records.begin(), records.end(), [column, ascending](const auto& a, const auto& b) {
        return CallRecords::CompareRecords(column, ascending, *a, *b);
    });
    std::vector<CallRecordInfo*> shown;
    for (const auto& record : records)
        shown.push_back(record.get());
    RebuildAllRecordsList(shown);
}

void CallRecord::OnTabChange(int tab)
{
    const std::array<DataList*, 6> lists{pcList, localList, messageList, receivedList, dialledList, missedList};
    if (tab >= 0 && tab < static_cast<int>(lists.size()))
        ShowTabList(lists[static_cast<std::size_t>(tab)], tab == 0);
}

// Filters and search act only on pcList, so they are enabled only for tab 0.
void CallRecord::ShowTabList(DataList* list, bool filtersEnabled)
{
    currentList->hide();
    list->show();
    currentList = list;
    typeFilter->setEnabled(filtersEnabled);
    fieldSelector->setEnabled(filtersEnabled);
    searchBox->setEnabled(filtersEnabled);
}

void CallRecord::OnInvertDeviceList()
{
    InvertChecks(deviceList);
}

void CallRecord::OnInvertCurrentList()
{
    InvertChecks(currentList);
}

// Resetting indexFolder makes AddStoredRecord and SaveIndex refuse work for any folder until a new
// load sets it.
void CallRecord::ClearPcSide()
{
    for (DataList* list : {pcList, localList, messageList, receivedList, dialledList, missedList})
        list->RemoveAllItems();
    records.clear();
    index.Clear();
    indexFolder.reset();
    indexUnreadable = false;
}

// Returns false when the folder changed since the index was loaded or the index was unreadable, so
// a late task cannot mix records of two folders.
bool CallRecord::AddStoredRecord(const std::wstring& folder, const std::shared_ptr<CallRecordInfo>& record)
{
    if (indexFolder != folder || indexUnreadable)
        return false;
    AddRecordRow(record.get(), pcList);
    if (DataList* list = TypeList(record->type))
        AddRecordRow(record.get(), list);
    records.push_back(record);
    index.Append(record);
    return true;
}

// Only a failed index write makes the result false; unwritten CSV files and skipped elements are
// reported in problems alone.
bool CallRecord::SaveIndex(const std::wstring& folder, std::vector<std::wstring>& problems)
{
    if (indexFolder != folder || indexUnreadable) {
        problems.push_back(kIndexNotSaved);
        return false;
    }
    const CallRecords::SaveReport report = SaveCallRecordFiles(folder, index);
    if (!report.indexWritten)
        problems.push_back(kIndexNotWritten);
    for (const std::wstring& file : report.unwrittenCsvFiles)
        problems.push_back(kCsvNotWritten + file);
    if (report.skippedElements > 0)
        problems.push_back(kSkippedElements + Util::Text::StringOp::FromInt(report.skippedElements, 0, 0));
    return report.indexWritten;
}

// Resets the progress strip, shows the summary, then saves on the UI thread and waits for the
// result; the returned Change lets the caller clear that summary later only if it is still the
// latest.
CallRecord::WorkEnd CallRecord::EndWork(const std::wstring& folder, const std::wstring& summary,
                                        std::vector<std::wstring>& problems)
{
    ProgressBar* progress = ProgressBar::GetInstance();
    progress->SetPosition(0);
    const ProgressBar::Change shown = progress->SetMessage(summary);
    return {PageTask::OnUi([&] { return SaveIndex(folder, problems); }), shown};
}

// An empty list shows nothing; otherwise the box is modal and opened on the UI thread.
void CallRecord::ShowProblems(const Util::ProblemList& problems)
{
    if (problems.Empty())
        return;
    PageTask::OnUi([&] {
        ErrorBox box(problems, this);
        box.DoModal();
    });
}
