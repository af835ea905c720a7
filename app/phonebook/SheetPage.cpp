/*
 * One page of the phone book, set up by a Book that supplies its texts, folder key, sheet prefix,
 * new-name and template functions, device resource type and read window. The page lists the
 * working folder's sheets in pcList below a first row for making a new sheet, and it keeps the
 * telephone's record count in knownCount. It runs the two transfers as tasks on the device thread:
 * CopyBookToComputer reads the whole book from the telephone into a new sheet, and
 * SyncBookToDevice sends a checked sheet to the telephone. Code on task threads reaches the list,
 * labels and dialogs through UiThread::Run or UiThread::Call.
 */
#include "app/phonebook/SheetPage.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>

#include "app/phonebook/DeviceBook.h"
#include "app/phonebook/SheetFile.h"
#include "app/phonebook/SheetNames.h"
#include "app/phonebook/spreadsheet/Workbook.h"
#include "app/shell/AppInfo.h"
#include "app/shell/BitmapPicture.h"
#include "app/shell/ButtonST.h"
#include "app/shell/ControlIds.h"
#include "app/shell/DataList.h"
#include "app/shell/DesktopOpen.h"
#include "app/shell/DeviceEvents.h"
#include "app/shell/ErrorBox.h"
#include "app/shell/FilePickers.h"
#include "app/shell/HomePage.h"
#include "app/shell/ProgressBar.h"
#include "app/shell/StaticX.h"
#include "app/shell/TaskThread.h"
#include "app/shell/UiSupport.h"
#include "app/shell/UiThread.h"
#include "json/Exception.h"
#include "usb/UsbPort.h"
#include "util/FileOps.h"
#include "util/StringOp.h"

namespace {

using namespace PhonebookText;

std::wstring decimal(int value)
{
    // Plain decimal text for the counts and row numbers the page shows.
    return Util::Text::StringOp::FromInt(value, 0, 0);
}

} // namespace

SheetPage::SheetPage(const Book& setup) : book(setup)
{}

SheetPage::~SheetPage() = default;

bool SheetPage::Create(const std::wstring& text, bool visible, const QRect& rect, QWidget* parent, int id)
{
    BasePage::Create(text, visible, rect, parent, id);
    toPcButton->setToolTip(Ui::ToQt(book.texts.toPcTip));
    toPhoneButton->setToolTip(Ui::ToQt(book.texts.toPhoneTip));
    extraButton->setToolTip(Ui::ToQt(kExtraTip));
    for (QWidget* control :
         std::initializer_list<QWidget*>{phoneDeleteButton, phoneSelectAll, phoneInvertLink, pcSelectAll, pcInvertLink})
        control->hide();
    pcList->setGeometry(550, 10, 462, 415);
    pcList->SetExtendedStyle(DataList::CheckBoxes);
    pcList->InitLargeImageList();
    // Row 0 is the image-only item without data, which OnListClick treats as making a new sheet;
    // real sheets start at row 1.
    pcList->AddItemWithImage(nullptr, g_excelNewImage, L"");
    connect(pcList, &DataList::itemChecked, this, &SheetPage::OnListItemChanged);
    connect(pcList, &DataList::itemClicked, this, [this](int row, int) { OnListClick(row); });
    connect(pcList, &DataList::itemDoubleClicked, this, [this](int row, int) { OnListDoubleClick(row); });
    // Queued behind any task at work, so that none shows the count of the telephone that went.
    connect(&DeviceEvents::Instance(), &DeviceEvents::removed, this,
            [this] { TaskThread::GetDeviceThread()->Post(&ForgetDeviceCountTask, this); });
    return true;
}

CBitmapPicture* SheetPage::MakeSidePicture(const wchar_t* bitmap)
{
    auto* picture = new CBitmapPicture;
    picture->Create(L"", true, Ui::Rect(10, 79, 472, 499), this, ControlId::None);
    picture->LoadBitmap(L"/res/panel", bitmap);
    return picture;
}

bool SheetPage::OnCommand(int command)
{
    switch (command) {
    // The transfers run as tasks on the device thread, the same thread that queries and forgets
    // the count.
    case ControlId::ToPcButton: TaskThread::GetDeviceThread()->Post(&CopyToComputerTask, this); break;
    case ControlId::ToPhoneButton: TaskThread::GetDeviceThread()->Post(&SyncToDeviceTask, this); break;
    case ControlId::PcDeleteButton: DeleteCheckedFile(); break;
    default: break;
    }
    // Every command also reaches BasePage, whether it was handled here or not.
    return BasePage::OnCommand(command);
}

void SheetPage::showEvent(QShowEvent* event)
{
    // Only a show of the page itself, not of its window around it.
    if (hiddenBySwitch && !event->spontaneous())
        OnShowWindow();
    hiddenBySwitch = false;
    BasePage::showEvent(event);
}

void SheetPage::hideEvent(QHideEvent* event)
{
    // isHidden is true only when this widget itself was hidden, not when a window around it was,
    // so a minimised main window does not count as a switch.
    if (isHidden())
        hiddenBySwitch = true;
    BasePage::hideEvent(event);
}

void SheetPage::OnShowWindow()
{
    // Each flag lets the load or query be posted once; the task clears it again when it could not
    // finish, so the next show retries.
    if (!listLoaded) {
        listLoaded = true;
        TaskThread::GetFileThread()->Post(&LoadLocalListTask, this);
    }
    if (!countRequested) {
        countRequested = true;
        TaskThread::GetDeviceThread()->Post(&QueryDeviceCountTask, this);
    }
}

void SheetPage::LoadLocalListTask(void* page)
{
    static_cast<SheetPage*>(page)->LoadLocalList();
}

void SheetPage::QueryDeviceCountTask(void* page)
{
    static_cast<SheetPage*>(page)->QueryDeviceCount();
}

void SheetPage::ForgetDeviceCountTask(void* page)
{
    static_cast<SheetPage*>(page)->CountUnknown();
}

void SheetPage::CopyToComputerTask(void* page)
{
    static_cast<SheetPage*>(page)->CopyToComputer();
}

void SheetPage::SyncToDeviceTask(void* page)
{
    static_cast<SheetPage*>(page)->SyncToDevice();
}

void SheetPage::OnCountRead(int)
{}

void SheetPage::KeepDeviceCount(int)
{}

void SheetPage::ForgetDeviceCount()
{}

std::wstring SheetPage::Folder() const
{
    // Empty when the home page has no folder set for this book's key; every caller here turns that
    // into the folderMissing warning.
    return HomePage::GetInstance()->GetPath(book.folderKey);
}

void SheetPage::LoadLocalList()
{
    const std::wstring folder = Folder();
    if (folder.empty()) {
        Warn(book.texts.folderMissing);
        // Cleared so that the list is tried again on a later show, once a folder has been set.
        listLoaded = false;
        return;
    }
    if (!Util::Folder::Exist(folder)) {
        // Made now and listed on a later show.
        Util::Folder::CreatePath(folder);
        listLoaded = false;
        return;
    }
    // The pattern is folder/prefix*.xls*, so both .xls and .xlsx sheets of this book match, while
    // files without the prefix do not.
    for (const std::wstring& name : Util::Folder::GetFiles(folder + L"/" + book.sheetPrefix + SheetNames::kListPattern))
        AddSheetRow(folder + L"/" + name, name);
}

void SheetPage::QueryDeviceCount()
{
    if (!UsbPort::IsOpen()) {
        // With no open port the count becomes unknown and the label shows 0; clearing
        // countRequested lets the next show ask again.
        knownCount = kCountUnknown;
        SetCountLabel(0);
        countRequested = false;
        return;
    }
    ProgressBar::GetInstance()->SetMessage(book.texts.countFetching);
    const std::optional<int> count = DeviceBook::GetCount(book.resourceType);
    if (!count) {
        // Not left saying that it is still being fetched. The label keeps its text, but the
        // count it shows may be old: a sync reads it again.
        ProgressBar::GetInstance()->SetMessage(kCountFailed);
        knownCount = kCountUnknown;
        countRequested = false;
        return;
    }
    // CountRead stores the count, calls the OnCountRead hook and updates the label, in that order.
    CountRead(*count);
    ProgressBar::GetInstance()->SetMessage(book.texts.countMessage + decimal(*count) + kCountUnit);
}

std::optional<int> SheetPage::KnownCount() const
{
    const int count = knownCount;
    // The sentinel becomes nullopt, so callers cannot mistake it for a real count.
    return count == kCountUnknown ? std::nullopt : std::optional<int>(count);
}

void SheetPage::CountRead(int count)
{
    knownCount = count;
    OnCountRead(count);
    SetCountLabel(count);
}

void SheetPage::RefreshCount()
{
    // After a lost link the telephone is not asked again: the count simply becomes unknown.
    const std::optional<int> count =
        Data::DeviceRequest::LinkLost() ? std::nullopt : DeviceBook::GetCount(book.resourceType);
    if (!count) {
        CountUnknown();
        return;
    }
    CountRead(*count);
}

void SheetPage::CountUnknown()
{
    knownCount = kCountUnknown;
    ForgetDeviceCount();
    SetCountLabel(0);
    countRequested = false;
}

std::optional<int> SheetPage::CountForSync()
{
    // A known count is used as it stands; only an unknown one makes a device request, and an
    // answer is then kept.
    if (const std::optional<int> known = KnownCount())
        return known;
    const std::optional<int> count = DeviceBook::GetCount(book.resourceType);
    if (count)
        CountRead(*count);
    return count;
}

void SheetPage::OnListItemChanged(int row, bool checked)
{
    // Unchecking, or a negative row, needs nothing; checking a row unchecks every other row, so
    // the checkboxes act as a single choice.
    if (row < 0 || !checked)
        return;
    for (int other = 0; other < pcList->GetItemCount(); ++other) {
        if (other != row && pcList->GetCheck(other))
            pcList->SetCheck(other, false);
    }
}

void SheetPage::OnListClick(int row)
{
    // Only row 0, the new-sheet item, acts on a single click.
    if (row != 0)
        return;
    const std::wstring folder = Folder();
    if (folder.empty()) {
        Warn(book.texts.folderMissing);
        return;
    }
    if (AskUser(book.texts.newSheetQuestion, Modal::Buttons::OkCancel, Modal::Icon::Question) != DialogResult::Ok)
        return;
    // The name is stamped with the current time, so it differs from the sheets already listed
    // unless two are made within one millisecond.
    const std::wstring name = book.newSheetName();
    const std::wstring path = folder + L"/" + name;
    const std::wstring templatePath = book.templatePath();
    // Tested before copying so that a missing template gets its own message, not the copy-failure
    // one.
    if (!Util::File::Exist(templatePath)) {
        Warn(book.texts.templateMissing);
        return;
    }
    if (!Spreadsheet::CopyTemplate(templatePath, path)) {
        Warn(book.texts.templateCopyFailed);
        return;
    }
    // The new sheet is opened on the desktop for editing, then added to the list.
    DesktopOpen::OpenOrWarn(path, DesktopOpen::What::File, this);
    AddSheetRow(path, name);
}

void SheetPage::OnListDoubleClick(int row)
{
    // Row 0 and rows without data are ignored; each row's data points at its path in sheetPaths.
    if (row <= 0 || row >= static_cast<int>(pcList->rowData.size()) || !pcList->rowData[row])
        return;
    DesktopOpen::OpenOrWarn(*static_cast<const std::wstring*>(pcList->rowData[row]), DesktopOpen::What::File, this);
}

void SheetPage::DeleteCheckedFile()
{
    if (GetCheckedCount(pcList) == 0)
        return;
    if (AskUser(kDeleteQuestion, Modal::Buttons::OkCancel, Modal::Icon::Question) != DialogResult::Ok)
        return;
    int row = 0;
    // Finds the first checked row; the count test above means at least one box was checked.
    while (!pcList->GetCheck(row))
        ++row;
    if (row >= static_cast<int>(pcList->rowData.size()) || !pcList->rowData[row])
        return;
    const auto* path = static_cast<const std::wstring*>(pcList->rowData[row]);
    // A file that is already gone or cannot be deleted keeps its row.
    if (!Util::File::Exist(*path) || !Util::File::Destroy(*path))
        return;
    pcList->RemoveItem(row);
    // Removed by address, not by text: the row's data pointed at this very element of sheetPaths,
    // so the same path stored for another row stays.
    sheetPaths.remove_if([path](const std::wstring& kept) { return &kept == path; });
}

bool SheetPage::ChooseSheetAndFolder()
{
    // A checked sheet replaces sheetPath; with none checked, a path kept from an earlier call is
    // used, and only an empty one opens the file picker.
    if (GetCheckedCount(pcList) > 0) {
        if (const auto* checked = static_cast<const std::wstring*>(pcList->GetFirstCheckedData()))
            sheetPath = *checked;
    }
    if (sheetPath.empty()) {
        const std::vector<std::wstring> files = SelectFiles(kSheetFilter, false);
        if (!files.empty())
            sheetPath = files.front();
    }
    if (sheetPath.empty())
        return false;
    databaseFolder = SelectFolder(this, kDatabaseFolderTitle);
    if (databaseFolder.empty()) {
        // Cancelling the folder drops the sheet too, so the next call chooses both again.
        sheetPath.clear();
        return false;
    }
    return true;
}

bool SheetPage::LinkOpen()
{
    if (!Data::DeviceRequest::LinkLost())
        return true;
    ProgressBar::GetInstance()->SetMessage(AppInfo::kCheckUsbText);
    return false;
}

void SheetPage::RunReporting(const std::wstring& failure, const std::function<void()>& work)
{
    // Only these three exceptions become a failure text on the progress strip; any other passes on
    // to the task that called this.
    try {
        work();
    } catch (const Spreadsheet::Error& error) {
        ProgressBar::GetInstance()->Reset(failure + SheetFile::Reason(error.GetProblem()));
    } catch (const json::Exception&) {
        ProgressBar::GetInstance()->Reset(failure + kBadReply);
    } catch (const SheetColumns::MissingNumberColumn& missing) {
        ProgressBar::GetInstance()->Reset(failure + missing.reason);
    }
}

int SheetPage::AskUser(const std::wstring& text, Modal::Buttons buttons, Modal::Icon icon, const std::wstring& caption)
{
    // An empty caption means the application title.
    const std::wstring& shown = caption.empty() ? AppInfo::kApplicationTitle : caption;
    // When the UI thread gives no answer the result counts as Cancel, so callers that go on only
    // after Ok stop.
    return UiThread::Call<int>([&] { return Modal::MessageBox(this, text, shown, buttons, icon); })
        .value_or(DialogResult::Cancel);
}

void SheetPage::Warn(const std::wstring& text)
{
    AskUser(text, Modal::Buttons::Ok, Modal::Icon::Warning);
}

int SheetPage::ShowProblemChoice(const std::vector<std::wstring>& problems)
{
    // The user either goes on despite the listed problems or cancels; no answer counts as Cancel.
    return UiThread::Call<int>([&] {
               ErrorBoxEx box(L"", this, problems);
               return box.DoModal();
           })
        .value_or(DialogResult::Cancel);
}

void SheetPage::ShowProblems(const std::vector<std::wstring>& problems)
{
    UiThread::Run([&] {
        ErrorBox box(problems, this);
        box.DoModal();
    });
}

void SheetPage::SetCountLabel(int count)
{
    UiThread::Run([&] { statusLabel->SetLabelText(decimal(count) + kCountUnit); });
}

void SheetPage::AddSheetRow(const std::wstring& path, const std::wstring& name)
{
    UiThread::Run([&] {
        // Each row's data points at its own element of sheetPaths, and DeleteCheckedFile removes
        // the row and that element together.
        sheetPaths.push_back(path);
        pcList->AddItemWithImage(&sheetPaths.back(), g_excelImage, name);
    });
}

std::wstring SheetPage::FirstCheckedSheet()
{
    return UiThread::Call<std::wstring>([this] {
               // Empty when nothing is checked or the UI thread gives no answer; SyncBookToDevice
               // then stops at once.
               const auto* path = static_cast<const std::wstring*>(pcList->GetFirstCheckedData());
               return path ? *path : std::wstring();
           })
        .value_or(std::wstring());
}

template <class Record>
void SheetPage::CopyBookToComputer(Record (*fromJson)(const json::Object&),
                                   int (*writeSheet)(const std::wstring&, const std::vector<Record>&,
                                                     const SheetProgress&))
{
    if (!LinkOpen())
        return;
    ProgressBar* strip = ProgressBar::GetInstance();
    const std::wstring folder = Folder();
    if (folder.empty()) {
        Warn(book.texts.folderMissing);
        return;
    }
    // Only one instance runs per user: a sheet still hidden under its partial name now was left
    // by a run that died while writing it.
    SheetFile::RemoveLeftovers(folder, book.sheetPrefix);
    strip->SetMessage(book.texts.copying);
    RunReporting(book.texts.copyFailed, [&] {
        // The count is asked afresh rather than taken from knownCount, and the read below asks for
        // exactly that many records.
        const std::optional<int> count = DeviceBook::GetCount(book.resourceType);
        if (!count) {
            CountUnknown();
            strip->Reset(book.texts.copyFailed + kCountFailed);
            Warn(kCountFailed);
            return;
        }
        knownCount = *count;
        SetCountLabel(*count);
        // The cache, the label and the KeepDeviceCount hook all get the fresh count before the
        // long read starts.
        KeepDeviceCount(*count);

        std::vector<std::wstring> problems;
        DeviceBook::ReadEvents events;
        // Each window of the read shows its first and last record numbers on the strip before it
        // is fetched.
        events.windowStarts = [strip](const TransferPlan::Span& span) {
            strip->SetMessage(kLoadingFrom + decimal(span.first) + kLoadingTo + decimal(span.last) + kLoadingEnd);
        };
        // A failed window does not stop the read: its span is collected, and the user is asked
        // once at the end.
        events.windowFailed = [&](const TransferPlan::Span& span) {
            problems.push_back(kWindowFrom + decimal(span.first) + kWindowTo + decimal(span.last) +
                               book.texts.windowFailed);
        };
        events.progress = [&](int read) { strip->Update(read, kVerbLoad, *count, L"", kUnit); };
        const std::optional<std::vector<Record>> records =
            DeviceBook::Read<Record>(book.resourceType, *count, book.window, fromJson, events);
        // Half a book is not made into a sheet.
        if (!records) {
            CountUnknown();
            strip->Reset(book.texts.copyFailed + AppInfo::kCheckUsbText);
            return;
        }
        // Cancel drops the records that were read; no sheet is written.
        if (!problems.empty() && ShowProblemChoice(problems) == DialogResult::Cancel)
            return;

        const std::wstring name = book.newSheetName();
        const std::wstring path = folder + L"/" + name;
        // writeSheet is WriteContactSheet or WriteGroupSheet; a Spreadsheet::Error it throws ends
        // up in RunReporting with the copyFailed text.
        const int result = writeSheet(
            path, *records, [strip](int done, int total) { strip->Update(done, kVerbWrite, total, kWriting, kUnit); });
        if (result == 0) {
            AddSheetRow(path, name);
            strip->Reset(book.texts.copyDone + decimal(static_cast<int>(records->size())) + kRecordsUnit);
            return;
        }
        // -2 means no spreadsheet holder started; any other nonzero result is reported as a sheet
        // that could not be made.
        const std::wstring& reason = result == -2 ? kNoApplication : kSheetNotMade;
        strip->Reset(book.texts.copyFailed + reason);
        Warn(reason);
    });
}

template <class Request, class Record>
void SheetPage::SyncBookToDevice(std::optional<std::vector<Record>> (*readSheet)(const std::wstring&,
                                                                                 std::vector<std::wstring>&,
                                                                                 const SheetProgress&))
{
    if (!LinkOpen())
        return;
    ProgressBar* strip = ProgressBar::GetInstance();
    const std::wstring path = FirstCheckedSheet();
    if (path.empty())
        return;
    // With no answer the sync stops before the sheet is read; the answer goes to Send as its reset
    // flag.
    const std::optional<bool> reset = ChooseReset();
    if (!reset)
        return;
    strip->SetMessage(book.texts.syncing);
    const std::wstring fileName = Util::Text::StringOp::GetFileName(path);
    RunReporting(book.texts.syncFailed, [&] {
        std::vector<std::wstring> problems;
        // readSheet can throw MissingNumberColumn, which RunReporting shows after the syncFailed
        // text.
        const std::optional<std::vector<Record>> records = readSheet(
            path, problems, [strip](int done, int total) { strip->Update(done, kVerbRead, total, kReading, kUnit); });
        // Nothing goes to the telephone from a sheet that could not be read.
        if (!records) {
            strip->Reset(book.texts.syncFailed + kSheetUnreadable);
            ShowProblems(problems);
            return;
        }
        // Nor from one without records: the telephone keeps its book.
        if (records->empty()) {
            strip->Reset(book.texts.syncFailed + kSheetEmpty);
            if (!problems.empty())
                ShowProblems(problems);
            return;
        }
        if (!problems.empty()) {
            if (ShowProblemChoice(problems) == DialogResult::Cancel) {
                strip->Reset(kCancelled);
                return;
            }
            // Cleared so that after the send, problems holds only what Send added.
            problems.clear();
        }
        const int total = static_cast<int>(records->size());
        const DeviceBook::SendResult sent = DeviceBook::Send<Request, Record>(
            *records, *reset,
            {[&](int taken) { strip->Update(taken, kVerbSync, total, book.texts.syncProgress + fileName, kUnit); },
             [&] { strip->SetMessage(AppInfo::kAwaitingAnswersText); }},
            problems);
        // The counter beside the bar tells what the telephone took, as the final text does.
        strip->Update(sent.taken, kVerbSync, total, L"", kUnit);
        // The count is read again after every send, so the label matches the telephone; a lost
        // link makes it unknown. A lost link outranks the taken count in the final text.
        RefreshCount();
        // What the telephone took, never what the sheet held.
        if (sent.linkLost)
            strip->Reset(book.texts.syncFailed + AppInfo::kCheckUsbText);
        else if (sent.taken == 0)
            strip->Reset(book.texts.syncFailed + kNothingTaken);
        else
            strip->Reset(book.texts.syncDone + decimal(sent.taken) + kRecordsUnit);
        // The send's own problems are shown after the strip has its final text.
        if (!problems.empty())
            ShowSyncProblems(problems);
    });
}

// Explicit instantiations: one copy and one sync for each book, each sync pairing the record type
// with its sync request type.
template void SheetPage::CopyBookToComputer<Data::CardInfo>(Data::CardInfo (*)(const json::Object&),
                                                            int (*)(const std::wstring&,
                                                                    const std::vector<Data::CardInfo>&,
                                                                    const SheetProgress&));
template void SheetPage::CopyBookToComputer<Data::InnerContactInfo>(Data::InnerContactInfo (*)(const json::Object&),
                                                                    int (*)(const std::wstring&,
                                                                            const std::vector<Data::InnerContactInfo>&,
                                                                            const SheetProgress&));
template void SheetPage::SyncBookToDevice<Data::SyncContact, Data::CardInfo>(
    std::optional<std::vector<Data::CardInfo>> (*)(const std::wstring&, std::vector<std::wstring>&,
                                                   const SheetProgress&));
template void SheetPage::SyncBookToDevice<Data::SyncInnerContact, Data::InnerContactInfo>(
    std::optional<std::vector<Data::InnerContactInfo>> (*)(const std::wstring&, std::vector<std::wstring>&,
                                                           const SheetProgress&));
