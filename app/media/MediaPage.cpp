/*
 * Runs one media page, with two lists described by kind: a PC-side library of file paths stored in
 * a file, and the telephone's list read by a Query. UI handlers post work to a file thread or the
 * device thread, and those tasks reach the widgets only through UiThread::Run or UiThread::Call.
 * Shared state links the steps: the libraryLoaded and phoneListRequested flags decide what the
 * next show loads, pathBuffers owns the strings the library rows point at, and listOnStrip marks
 * the progress text this page owns. The count lives in *kind.phoneCount and, for some kinds,
 * g_ringListCount.
 */
#include "app/media/MediaPage.h"

#include <QCheckBox>
#include <QLabel>
#include <QShowEvent>

#include <algorithm>
#include <optional>
#include <utility>

#include "app/media/files/MediaInfo.h"
#include "app/media/files/MediaLibrary.h"
#include "app/media/upload/AnnouncedName.h"
#include "app/shell/AppInfo.h"
#include "app/shell/ButtonST.h"
#include "app/shell/ControlIds.h"
#include "app/shell/DataList.h"
#include "app/shell/DeviceEvents.h"
#include "app/shell/ErrorBox.h"
#include "app/shell/FilePickers.h"
#include "app/shell/Modal.h"
#include "app/shell/ProgressBar.h"
#include "app/shell/StaticX.h"
#include "app/shell/TaskThread.h"
#include "app/shell/UiSupport.h"
#include "app/shell/UiThread.h"
#include "protocol/DeviceRequest.h"
#include "protocol/Envelope.h"
#include "protocol/ProtocolConstants.h"
#include "protocol/Requests.h"
#include "protocol/UnansweredRequests.h"
#include "usb/UsbPort.h"
#include "util/StringOp.h"

// Telephone list count shared by every page whose kind sets keepsListCount. It is written on the
// device thread and read on the UI thread, and a zero makes the next show reload the list.
std::atomic<int> g_ringListCount{0};

namespace {

namespace Key = Data::Key;

// The telephone list is asked for once, from its first item, with this count.
constexpr int kListWindow = 30;

// Row 0 of the library list is always this add row; file rows start at 1.
const std::wstring kAddRow = L"添加...";
const std::wstring kNameColumn = L"文件名";
constexpr int kNameColumnWidth = 240;
constexpr int kSecondColumnWidth = 200;
const std::wstring kLoadVerb = L"加载";
const std::wstring kUploadVerb = L"同步";
const std::wstring kDeleteVerb = L"删除";
const std::wstring kUploadingItem = L"正在同步 ";
const std::wstring kUploadDone = L"同步完成。共同步 ";
const std::wstring kDeleteFailed = L" 删除失败。";
const std::wstring kNameNotLossless = L"文件名含有电话不支持的字符，未同步。";
const std::wstring kNotKept = L"已发送，但电话没有保存这个文件。";

std::wstring Decimal(int value)
{
    return Util::Text::StringOp::FromInt(value, 0, 0);
}

int NumberOf(const json::UnknownElement& element)
{
    // The reply's number is cut to an int for return codes and durations.
    return Data::Envelope::TruncateToInt(element.As<json::Number>().Value());
}

// Every row's check box flips, the first row's too; the list's select-all box is cleared.
void InvertChecks(QCheckBox* selectAll, DataList* list)
{
    // A disabled list ignores the invert: the library before its file is read, the telephone list
    // while a deletion runs.
    if (!list->isEnabled())
        return;
    selectAll->setChecked(false);
    for (int row = 0; row < list->GetItemCount(); ++row)
        list->SetCheck(row, !list->GetCheck(row));
}

} // namespace

MediaPage::MediaPage(const MediaPageKind& pageKind) : kind(pageKind)
{}

MediaPage::~MediaPage() = default;

bool MediaPage::Create(const std::wstring& text, bool visible, const QRect& rect, QWidget* parent, int)
{
    // The id passed in is ignored; the page registers under kind.pageId.
    BasePage::Create(text, visible, rect, parent, kind.pageId);
    toPcButton->hide();
    toPhoneButton->setToolTip(Ui::ToQt(kind.toPhoneTip));
    extraButton->hide();
    allRecordingsLabel->hide();

    pcList->SetExtendedStyle(DataList::CheckBoxes);
    pcList->InitLargeImageList();
    // The add row carries null data, and every pass over rowData starts at row 1 or skips null
    // entries.
    pcList->AddItemWithImage(nullptr, *kind.newRowImage, kAddRow);
    // Nothing may change the library, and so rewrite its file, before the file has been read.
    pcList->setEnabled(false);

    phoneList = new DataList;
    phoneList->Create(DataList::View::Report, Ui::Rect(10, 85, 472, 499), this, kind.phoneListId);
    phoneList->SetExtendedStyle(DataList::GridLines | DataList::SubItemImages | DataList::CheckBoxes |
                                DataList::FullRowSelect);
    phoneList->InitSmallImageList();
    phoneList->InsertColumn(0, kNameColumn, kNameColumnWidth, Qt::AlignCenter);
    phoneList->InsertColumn(1, kind.secondColumn, kSecondColumnWidth, Qt::AlignCenter);
    phoneList->show();

    // Only a click on row 0 does anything (see OnLibraryClick).
    connect(pcList, &DataList::itemClicked, this, [this](int row, int) { OnLibraryClick(row); });
    connect(phoneInvertLink, &QLabel::linkActivated, this, [this] { OnInvertPhoneList(); });
    connect(pcInvertLink, &QLabel::linkActivated, this, [this] { OnInvertLibrary(); });
    connect(&DeviceEvents::Instance(), &DeviceEvents::removed, this, [this] { OnDeviceRemoved(); });
    connect(&DeviceEvents::Instance(), &DeviceEvents::attached, this, [this] { OnDeviceAttached(); });
    return true;
}

bool MediaPage::OnCommand(int command)
{
    switch (command) {
    // No confirmation: the upload starts at once on the device thread.
    case ControlId::ToPhoneButton: TaskThread::GetDeviceThread()->Post(&MediaPage::UploadToPhoneTask, this); break;
    case ControlId::PhoneDeleteButton:
        // Asks only when some row is checked; any answer but Cancel goes ahead, while the library
        // deletion needs Ok. The list stays disabled until the deletion task enables it again.
        if (GetCheckedCount(phoneList) > 0 &&
            Modal::MessageBox(this, kind.phoneDeleteQuestion, AppInfo::kApplicationTitle, Modal::Buttons::OkCancel,
                              Modal::Icon::Question) != DialogResult::Cancel) {
            phoneList->setEnabled(false);
            TaskThread::GetDeviceThread()->Post(&MediaPage::DeleteOnPhoneTask, this);
        }
        break;
    case ControlId::PcDeleteButton: DeleteFromLibrary(); break;
    case ControlId::PhoneSelectAll:
        // While disabled, the select-all is ignored just as the invert is.
        if (phoneList->isEnabled())
            SelectAll(phoneSelectAll, phoneList);
        break;
    case ControlId::PcSelectAll:
        if (pcList->isEnabled())
            SelectAll(pcSelectAll, pcList);
        break;
    default: return BasePage::OnCommand(command);
    }
    return true;
}

void MediaPage::showEvent(QShowEvent* event)
{
    // Shown by the page switch, not by the main window coming back from the task bar.
    if (!event->spontaneous())
        OnShowWindow();
    BasePage::showEvent(event);
}

void MediaPage::OnShowWindow()
{
    // The library file is read once in the page's life, on the file thread.
    if (!libraryLoaded) {
        libraryLoaded = true;
        TaskThread::GetFileThread()->Post(&MediaPage::ReadLibraryTask, this);
    }
    // The telephone list is asked for once until a removal or a failed load clears the flag. Kinds
    // that keep the count also reload whenever it is 0, so a list that loaded empty is asked for
    // again on each show.
    if (!phoneListRequested) {
        phoneListRequested = true;
        TaskThread::GetDeviceThread()->Post(&MediaPage::LoadPhoneListTask, this);
    } else if (kind.keepsListCount && g_ringListCount == 0) {
        TaskThread::GetDeviceThread()->Post(&MediaPage::LoadPhoneListTask, this);
    }
}

void MediaPage::OnDeviceRemoved()
{
    // Cleared now on the UI thread, so a show before the clear task runs asks for the list again.
    phoneListRequested = false;
    // Queued behind any task still at work on the list, so that none fills it again.
    TaskThread::GetDeviceThread()->Post(&MediaPage::ClearPhoneListTask, this);
}

void MediaPage::OnDeviceAttached()
{
    // A hidden page skips the load; its next show loads it instead.
    if (!isVisible())
        return;
    phoneListRequested = true;
    TaskThread::GetDeviceThread()->Post(&MediaPage::LoadPhoneListTask, this);
}

// Each task trampoline gets back the page pointer given to Post and runs the member on the posting
// thread.
void MediaPage::ReadLibraryTask(void* page)
{
    static_cast<MediaPage*>(page)->ReadLibrary();
}

void MediaPage::LoadPhoneListTask(void* page)
{
    static_cast<MediaPage*>(page)->LoadPhoneList();
}

void MediaPage::UploadToPhoneTask(void* page)
{
    static_cast<MediaPage*>(page)->UploadToPhone();
}

void MediaPage::DeleteOnPhoneTask(void* page)
{
    static_cast<MediaPage*>(page)->DeleteOnPhone();
}

void MediaPage::ClearPhoneListTask(void* page)
{
    static_cast<MediaPage*>(page)->ClearPhoneList();
}

// Library (PC side).

void MediaPage::ReadLibrary()
{
    // The file is read off the UI thread; the rows are added and the list enabled on the UI
    // thread.
    const std::vector<std::wstring> paths = MediaLibrary::Read(MediaLibrary::FilePath(kind.libraryFile));
    UiThread::Run([this, &paths] {
        for (const std::wstring& path : paths)
            appendLibraryRow(path);
        pcList->setEnabled(true);
    });
}

void MediaPage::appendLibraryRow(const std::wstring& path)
{
    // The row stores the address of this stored string; removeLibraryRow finds and drops the
    // buffer by that address.
    std::wstring& buffer = pathBuffers.emplace_back(path);
    pcList->AddItemWithImage(&buffer, *kind.rowImage, Util::Text::StringOp::GetFileName(path));
}

void MediaPage::removeLibraryRow(int row)
{
    // A row beyond rowData gives null, which matches no buffer, so only the list row goes.
    const void* buffer = row < static_cast<int>(pcList->rowData.size()) ? pcList->rowData[row] : nullptr;
    pcList->RemoveItem(row);
    pathBuffers.remove_if([buffer](const std::wstring& path) { return &path == buffer; });
}

std::vector<std::wstring> MediaPage::libraryPaths() const
{
    std::vector<std::wstring> paths;
    // Starts at 1 to skip the add row; null rows are skipped as well.
    for (std::size_t row = 1; row < pcList->rowData.size(); ++row) {
        if (const auto* path = static_cast<const std::wstring*>(pcList->rowData[row]))
            paths.push_back(*path);
    }
    return paths;
}

void MediaPage::SaveLibrary()
{
    const std::wstring file = MediaLibrary::FilePath(kind.libraryFile);
    // On failure the warning shows kind's text followed by the library file's path.
    if (!MediaLibrary::Write(file, libraryPaths()))
        Modal::MessageBox(this, kind.libraryNotSaved + file, AppInfo::kApplicationTitle, Modal::Buttons::Ok,
                          Modal::Icon::Warning);
}

void MediaPage::OnLibraryClick(int row)
{
    if (row != 0)
        return;
    // Multi-select picker; only paths returned by NewPaths against the current library are added,
    // but the file is rewritten whenever anything was chosen.
    const std::vector<std::wstring> chosen = SelectFiles(kind.fileFilter, true);
    for (const std::wstring& path : MediaLibrary::NewPaths(libraryPaths(), chosen))
        appendLibraryRow(path);
    if (!chosen.empty())
        SaveLibrary();
}

void MediaPage::DeleteFromLibrary()
{
    // Nothing happens unless a row is checked and the answer is Ok.
    if (GetCheckedCount(pcList) <= 0 ||
        Modal::MessageBox(this, kind.libraryDeleteQuestion, AppInfo::kApplicationTitle, Modal::Buttons::OkCancel,
                          Modal::Icon::Question) != DialogResult::Ok)
        return;
    // Bottom-up, so a removal never shifts a row still to be tested: with rows 2 and 4 checked, 4
    // goes first and 2 is still row 2. The loop stops at 1 so the add row stays.
    for (int row = pcList->GetItemCount() - 1; row >= 1; --row) {
        if (pcList->GetCheck(row))
            removeLibraryRow(row);
    }
    SaveLibrary();
}

void MediaPage::OnInvertPhoneList()
{
    InvertChecks(phoneSelectAll, phoneList);
}

void MediaPage::OnInvertLibrary()
{
    InvertChecks(pcSelectAll, pcList);
}

// Telephone side.

void MediaPage::setCountLabel(int count)
{
    // A count of 3 shows as 3, a space and kind's unit.
    statusLabel->SetLabelText(Decimal(count) + L" " + kind.unit);
}

std::wstring MediaPage::phoneText(const std::string& text) const
{
    // Telephone names are decoded from GBK or from UTF-8, depending on the kind.
    return kind.namesInGbk ? Util::Text::StringOp::ToUnicode(text) : Util::Text::StringOp::FromUTF8(text);
}

void MediaPage::showProblems(const std::vector<std::wstring>& problems)
{
    // No dialog for an empty list; otherwise the error box runs modally on the UI thread.
    if (problems.empty())
        return;
    UiThread::Run([this, &problems] {
        ErrorBox box(problems, this);
        box.DoModal();
    });
}

void MediaPage::LoadPhoneList()
{
    // With no link the label shows 0 and the flag is cleared, so the next show tries again.
    if (!UsbPort::IsOpen()) {
        UiThread::Run([this] {
            setCountLabel(0);
            phoneListRequested = false;
        });
        return;
    }
    fillPhoneList();
}

std::optional<std::vector<std::wstring>> MediaPage::fillPhoneList()
{
    ProgressBar* progress = ProgressBar::GetInstance();
    progress->SetMessage(kind.loadMessage);
    Data::Query query(kind.resourceType, 0, kListWindow);
    const json::Object reply = query.Transfer();
    // A reply without data clears the flag; nullopt tells countKept that the telephone's list is
    // unknown.
    if (reply.Find(Key::Data) == reply.End()) {
        UiThread::Run([this] { phoneListRequested = false; });
        return std::nullopt;
    }
    const json::Array& children = reply[Key::Data].As<json::Object>()[Key::Children].As<json::Array>();
    const int count = static_cast<int>(children.Size());
    // The shared ring count is set only for kinds that keep it; the kind's own count is always
    // set.
    if (kind.keepsListCount)
        g_ringListCount = count;
    *kind.phoneCount = count;
    // A load replaces what an earlier load or upload listed.
    UiThread::Run([this, count] {
        setCountLabel(count);
        phoneList->RemoveAllItems();
    });
    std::vector<std::wstring> names;
    // Each row is added on the UI thread before the strip advances, so with 12 items the strip
    // reads 1 to 12 of 12.
    for (int i = 0; i < count; ++i) {
        const json::Object& child = children[static_cast<std::size_t>(i)].As<json::Object>();
        const std::wstring name = phoneText(child[Key::Name].As<json::String>().Value());
        const std::wstring second = kind.showsDuration
            ? FormatDuration(NumberOf(child[Key::Duration]))
            : MediaInfo::ListedSize(child[Key::Size].As<json::Number>().Value());
        UiThread::Run([this, &name, &second] {
            phoneList->AddItem(name);
            phoneList->SetSubItemText(second, 1);
        });
        names.push_back(name);
        progress->Update(i + 1, kLoadVerb, count, L"", kind.unit);
    }
    // Remembered so a later device removal can clear this text but leave another page's.
    listOnStrip = progress->Reset(kind.loadDone + Decimal(count) + kind.unit);
    return names;
}

void MediaPage::ClearPhoneList()
{
    *kind.phoneCount = 0;
    if (kind.keepsListCount)
        g_ringListCount = 0;
    // What the strip says of that list goes too; another page's text stays.
    if (const std::optional<ProgressBar::Change> shown = std::exchange(listOnStrip, std::nullopt))
        ProgressBar::GetInstance()->ClearIfLatest(*shown);
    UiThread::Run([this] {
        phoneList->RemoveAllItems();
        setCountLabel(0);
    });
}

MediaPage::UploadChoice MediaPage::chooseUploadRows() const
{
    UploadChoice choice;
    // Library rows minus the add row; 0 means there are no files, and nothing is reported after
    // the upload.
    choice.libraryRows = pcList->GetItemCount() - 1;
    const int selected = pcList->GetSelectedRow();
    for (int row = 1; row < static_cast<int>(pcList->rowData.size()); ++row) {
        const auto* path = static_cast<const std::wstring*>(pcList->rowData[row]);
        // Kinds that upload chosen rows take checked rows plus the selected row. For example, with
        // row 3 checked and row 5 selected, rows 3 and 5 go. Other kinds take every file row.
        if (path && (!kind.uploadsChosenRows || pcList->GetCheck(row) || row == selected))
            choice.rows.push_back({*path, row});
    }
    return choice;
}

void MediaPage::clearLibraryCheck(const std::wstring& path)
{
    // Not every row is checked now: the next click on the box checks them all again.
    pcSelectAll->setChecked(false);
    for (int row = 1; row < static_cast<int>(pcList->rowData.size()); ++row) {
        const auto* rowPath = static_cast<const std::wstring*>(pcList->rowData[row]);
        if (rowPath && *rowPath == path)
            pcList->SetCheck(row, false);
    }
}

void MediaPage::UploadToPhone()
{
    ProgressBar* progress = ProgressBar::GetInstance();
    if (!UsbPort::IsOpen()) {
        progress->SetMessage(AppInfo::kCheckUsbText);
        return;
    }
    progress->SetMessage(kind.uploadMessage);
    std::vector<std::wstring> problems;
    // The rows are taken before the first upload, so the library may change while files go out.
    const std::optional<UploadChoice> choice = UiThread::Call<UploadChoice>([this] { return chooseUploadRows(); });
    // An empty result from the UI thread ends the upload with no message.
    if (!choice)
        return;
    // The total is the chosen rows, or every library row for kinds that send the whole library.
    const int total = kind.uploadsChosenRows ? static_cast<int>(choice->rows.size()) : choice->libraryRows;
    int successes = 0;
    std::vector<std::wstring> sent;
    for (const UploadRow& row : choice->rows) {
        // The progress position is successes so far for chosen rows, or the row number otherwise:
        // with 4 rows, row 2 shows 2 of 4.
        if (uploadOne(row, kind.uploadsChosenRows ? successes : row.row, total, problems)) {
            ++successes;
            sent.push_back(Util::Text::StringOp::GetFileName(row.path));
        }
        // A chosen row is unchecked after its attempt, whether or not it was sent.
        if (kind.uploadsChosenRows)
            UiThread::Run([this, &row] { clearLibraryCheck(row.path); });
    }
    // Only when something was sent is the list read again, to see what the telephone kept; that
    // count then replaces the local successes.
    const std::optional<int> kept = sent.empty() ? std::nullopt : countKept(sent, problems);
    if (kept)
        successes = *kept;
    if (choice->libraryRows > 0) {
        UiThread::Run([this] { setCountLabel(*kind.phoneCount); });
        if (kind.keepsListCount) {
            // The ring count is raised by hand only when no new list was read, since fillPhoneList
            // sets it itself.
            progress->Update(successes, kUploadVerb, total, kUploadingItem, kind.unit);
            // A list loaded again has counted its rows itself.
            if (!kept)
                g_ringListCount += successes;
        }
        const ProgressBar::Change done = progress->Reset(kUploadDone + Decimal(successes) + L" " + kind.unit);
        // An upload the telephone's going cut short keeps its text.
        if (!Data::DeviceRequest::LinkLost())
            listOnStrip = done;
    }
    showProblems(problems);
}

bool MediaPage::uploadOne(const UploadRow& row, int done, int total, std::vector<std::wstring>& problems)
{
    const std::wstring name = Util::Text::StringOp::GetFileName(row.path);
    ProgressBar* progress = ProgressBar::GetInstance();
    progress->Update(done, kUploadVerb, total, kUploadingItem + name, kind.unit);
    // A name the telephone cannot hold exactly is skipped and reported.
    if (!Upload::IsNameLossless(name)) {
        problems.push_back(name + kNameNotLossless);
        return false;
    }
    Data::Creator creator(kind.resourceType);
    creator.name = name;
    const json::Object reply = creator.Transfer();
    // A reply with no return code fails quietly, with no problem line.
    if (reply.Find(Key::ReturnCode) == reply.End())
        return false;
    // Return code 0 goes on to send the file, 1 skips quietly, and any other code is reported with
    // the telephone's message.
    switch (NumberOf(reply[Key::ReturnCode])) {
    case 0: break;
    // The telephone holds the item already.
    case 1: return false;
    default: problems.push_back(name + phoneText(reply[Key::ReturnMessage].As<json::String>().Value())); return false;
    }
    const Upload::Progress position = [progress](int value) { progress->SetPosition(value); };
    int size = 0;
    // Duration kinds use SendFile; the others use SendFileToDevice, which also fills size for the
    // second column.
    const SendFileResult sent = kind.showsDuration ? SendFile(row.path, position, uploadLimits)
                                                   : SendFileToDevice(row.path, &size, position, uploadLimits);
    if (sent.code != Upload::Code::Sent) {
        problems.push_back(name + sent.message);
        return false;
    }
    const std::wstring second = kind.showsDuration ? GetMediaDuration(row.path) : MediaInfo::SentSize(size);
    UiThread::Run([this, &name, &second] {
        phoneList->AddItem(name);
        phoneList->SetSubItemText(second, 1);
    });
    // Raised per sent file; a later re-list by countKept sets the count from the telephone's
    // answer.
    ++*kind.phoneCount;
    return true;
}

std::optional<int> MediaPage::countKept(const std::vector<std::wstring>& sent, std::vector<std::wstring>& problems)
{
    // Without an open port no list is read and the result counts as unknown.
    const std::optional<std::vector<std::wstring>> listed = UsbPort::IsOpen() ? fillPhoneList() : std::nullopt;
    if (!listed) {
        // What the telephone holds is not known: the next show asks again.
        UiThread::Run([this] { phoneListRequested = false; });
        return std::nullopt;
    }
    // A list that fills its window may go on beyond it, so a file missing there may still be held.
    const bool whole = listed->size() < static_cast<std::size_t>(kListWindow);
    int kept = 0;
    for (const std::wstring& name : sent) {
        if (!whole || std::find(listed->begin(), listed->end(), name) != listed->end())
            ++kept;
        else
            problems.push_back(name + kNotKept);
    }
    return kept;
}

void MediaPage::DeleteOnPhone()
{
    try {
        // The exception is passed on after the list is enabled again.
        deleteCheckedOnPhone();
    } catch (...) {
        // A reply the page cannot read ends the deletion; the list must not stay disabled.
        UiThread::Run([this] { phoneList->setEnabled(true); });
        throw;
    }
}

void MediaPage::deleteCheckedOnPhone()
{
    ProgressBar* progress = ProgressBar::GetInstance();
    if (!UsbPort::IsOpen()) {
        progress->SetMessage(AppInfo::kCheckUsbText);
        // OnCommand disabled the list before posting, so each way out must enable it again.
        UiThread::Run([this] { phoneList->setEnabled(true); });
        return;
    }
    progress->SetMessage(kind.deleteMessage);
    // The list is disabled and only this thread changes it: the rows stay where they are.
    struct Checked {
        int row;
        std::wstring name;
    };
    const std::optional<std::vector<Checked>> checked = UiThread::Call<std::vector<Checked>>([this] {
        std::vector<Checked> rows;
        // Collected from the bottom, so higher rows come first and removing one does not move
        // those still to go.
        for (int row = phoneList->GetItemCount() - 1; row >= 0; --row) {
            if (phoneList->GetCheck(row))
                rows.push_back({row, phoneList->GetItemText(row, 0)});
        }
        return rows;
    });
    if (!checked)
        return;
    const int total = static_cast<int>(checked->size());
    int deleted = 0;
    // Indexed like checked; only refused deletions become problem lines.
    std::vector<bool> refused(checked->size(), false);
    // Rows already removed, by the place they had: each shifted the rows below it up by one.
    std::vector<int> removedRows;
    std::vector<int> sessions;
    Data::UnansweredRequests unanswered;
    // A reply with no return code changes nothing, a nonzero code marks the item refused, and 0
    // removes the row. Late answers can arrive out of order, so the place is shifted up by the
    // removed rows above it: if rows 5 and 2 are checked and row 2 is removed first, row 5 is
    // removed at 4.
    const auto settle = [&](std::size_t index, const json::Object& reply) {
        if (reply.Find(Key::ReturnCode) == reply.End())
            return;
        if (reply[Key::ReturnCode].As<json::Number>().Value() != 0) {
            refused[index] = true;
            return;
        }
        const int row = (*checked)[index].row;
        const int place = row -
            static_cast<int>(std::count_if(removedRows.begin(), removedRows.end(),
                                           [row](int removed) { return removed < row; }));
        UiThread::Run([this, place] { phoneList->RemoveItem(place); });
        removedRows.push_back(row);
        --*kind.phoneCount;
        ++deleted;
    };
    // A Destroy whose exchange got no answer may be answered late: whenever that comes, it counts.
    const auto settleLate = [&](const Data::UnansweredRequests::Answered& answered) {
        // sessions is filled in the same order as checked, so a session's position gives its
        // item's index.
        for (const auto& [session, answer] : answered)
            settle(static_cast<std::size_t>(std::find(sessions.begin(), sessions.end(), session) - sessions.begin()),
                   answer);
    };
    for (std::size_t index = 0; index < checked->size(); ++index) {
        const Checked& item = (*checked)[index];
        progress->Update(static_cast<int>(index) + 1, kDeleteVerb, total, kind.deletingItem + item.name, kind.unit);
        Data::Destroy destroy(kind.resourceType);
        destroy.name = item.name;
        const json::Object reply = destroy.Transfer();
        sessions.push_back(destroy.session);
        // An error reply may still be answered later, so its session is held as unanswered.
        if (Data::DeviceRequest::IsErrorObject(reply))
            unanswered.Add(destroy.session);
        else
            settle(index, reply);
        // After each exchange, any late answers already in are settled.
        settleLate(unanswered.TakeAnswered());
    }
    // Answers still missing after the loop are awaited up to LateAnswerWait; any that never come
    // count as neither deleted nor refused.
    if (!unanswered.Empty()) {
        progress->SetMessage(AppInfo::kAwaitingAnswersText);
        settleLate(unanswered.AwaitAnswers(Data::DeviceRequest::LateAnswerWait));
    }
    std::vector<std::wstring> problems;
    for (std::size_t index = 0; index < checked->size(); ++index) {
        if (refused[index])
            problems.push_back((*checked)[index].name + kDeleteFailed);
    }
    UiThread::Run([this] {
        phoneList->setEnabled(true);
        setCountLabel(*kind.phoneCount);
    });
    // The strip reports only the rows actually removed.
    progress->Reset(kind.deleteDone + Decimal(deleted) + kind.unit);
    showProblems(problems);
}
