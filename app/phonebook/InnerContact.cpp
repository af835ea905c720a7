/*
 * Binds the shared sheet page to the group directory and adds an export of a checked sheet into
 * the telephone's database file. Copy and sync go through the page base's templates, with the
 * group record's JSON and sheet converters. The export starts from the extra button: once a sheet
 * and folder are chosen, ExportDatabaseTask runs ExportDatabase on the device thread. That method
 * reads the sheet, lets the user stop on its problems, and hands the entries to WriteDatabase,
 * which runs DatabaseExport::Export and reports on the progress strip.
 */
#include "app/phonebook/InnerContact.h"

#include "app/phonebook/DeviceBook.h"
#include "app/phonebook/GroupDatabase.h"
#include "app/phonebook/PhonebookIds.h"
#include "app/phonebook/SheetNames.h"
#include "app/shell/ButtonST.h"
#include "app/shell/DesktopOpen.h"
#include "app/shell/HomePage.h"
#include "app/shell/ProgressBar.h"
#include "app/shell/TaskThread.h"
#include "app/shell/UiThread.h"
#include "util/FileOps.h"

namespace {

using namespace PhonebookText;

const SheetPage::Book kGroupBook{
    PhonebookText::kGroup,      HomePage::InnerContactFolder, Data::ResourceType::GroupDirectory,
    TransferPlan::kEntryWindow, SheetNames::kGroupPrefix,     &GroupTemplatePath,
    &NewGroupSheetName,
};

} // namespace

InnerContact::InnerContact() : SheetPage(kGroupBook)
{}

InnerContact::~InnerContact() = default;

bool InnerContact::Create(const std::wstring& text, bool visible, const QRect& rect, QWidget* parent, int)
{
    // The id argument is ignored: the page always takes its own control id.
    SheetPage::Create(text, visible, rect, parent, ControlId::InnerContactPage);
    treePicture = MakeSidePicture(L"/tree.bmp");
    // The export has no other way in: its button is shown here.
    extraButton->show();
    return true;
}

bool InnerContact::OnCommand(int command)
{
    // Posted only after a sheet and folder are chosen; the base page still handles the command
    // afterwards.
    if (command == ControlId::ExtraButton && ChooseSheetAndFolder())
        TaskThread::GetDeviceThread()->Post(&ExportDatabaseTask, this);
    return SheetPage::OnCommand(command);
}

std::optional<bool> InnerContact::ChooseReset()
{
    // Never asks: every sync replaces the telephone's directory from its first batch.
    return true;
}

void InnerContact::ShowSyncProblems(const std::vector<std::wstring>& problems)
{
    ShowProblemChoice(problems);
}

void InnerContact::CopyToComputer()
{
    CopyBookToComputer<Data::InnerContactInfo>(&Data::InnerContactInfo::FromJson, &WriteGroupSheet);
}

void InnerContact::SyncToDevice()
{
    SyncBookToDevice<Data::SyncInnerContact, Data::InnerContactInfo>(&ReadGroupSheet);
}

void InnerContact::ExportDatabase()
{
    ProgressBar* strip = ProgressBar::GetInstance();
    std::wstring folder;
    std::wstring sheet;
    // Read on the UI thread, since this runs on the device thread; only the copies are used from
    // here on.
    UiThread::Run([&] {
        folder = databaseFolder;
        sheet = sheetPath;
    });
    const std::wstring databasePath = folder + L"/" + kDatabaseName;
    const bool existed = Util::File::Exist(databasePath);
    bool overwrite = false;
    if (existed) {
        // Cancel stops the export; Yes and No decide below whether the existing file is replaced.
        const int answer = AskUser(kOverwriteDatabase, Modal::Buttons::YesNoCancel, Modal::Icon::Warning);
        if (answer == DialogResult::Cancel)
            return;
        overwrite = answer == DialogResult::Yes;
    }
    if (sheet.empty())
        return;
    strip->SetMessage(kExporting);
    RunReporting(kExportFailed, [&] {
        std::vector<std::wstring> problems;
        const std::optional<std::vector<Data::InnerContactInfo>> entries = ReadGroupSheet(
            sheet, problems, [strip](int done, int total) { strip->Update(done, kVerbRead, total, kReading, kUnit); });
        // "QXN.db" stays as it is when the sheet could not be read.
        if (!entries) {
            strip->Reset(kSheetNotRead);
            ShowProblems(problems);
            return;
        }
        // Any answer but Cancel writes the entries that were read, despite the problems.
        if (!problems.empty() && ShowProblemChoice(problems) == DialogResult::Cancel) {
            strip->Reset(kCancelled);
            return;
        }
        // A fresh copy of the template when the file was absent or the user chose Yes; a file that
        // is there, answered with No, is kept and its groups are reused by name.
        WriteDatabase(folder, !existed || overwrite, *entries);
    });
}

void InnerContact::WriteDatabase(const std::wstring& folder, bool freshCopy,
                                 const std::vector<Data::InnerContactInfo>& entries)
{
    ProgressBar* strip = ProgressBar::GetInstance();
    DatabaseExport::Events events;
    events.groups = [strip](int done, int total) { strip->Update(done, kVerbAnalyse, total, kAnalysing, kUnit); };
    events.entries = [strip](int done, int total) { strip->Update(done, kVerbAdd, total, kInserting, kUnit); };
    std::vector<std::wstring> problems;
    const DatabaseExport::Result result = DatabaseExport::Export(
        folder + L"/" + kDatabaseName, DatabaseExport::TemplatePath(), freshCopy, entries,
        [this](const std::string& gbkName) { return GetInitials(gbkName); }, events, problems);
    // Each failure leaves its message on the strip and skips both the completion and the folder
    // question.
    switch (result) {
    case DatabaseExport::Result::TemplateMissing: strip->SetMessage(kTemplateBroken); return;
    case DatabaseExport::Result::CopyFailed: strip->SetMessage(kDatabaseNotMade); return;
    case DatabaseExport::Result::OpenFailed: strip->SetMessage(kDatabaseNotOpened); return;
    case DatabaseExport::Result::Done: break;
    }
    strip->Reset(kExportDone);
    if (!problems.empty())
        ShowProblems(problems);
    // Opening the folder touches the UI, so it goes to the UI thread.
    if (AskUser(kOpenDatabaseFolder + folder + kDatabaseFileName, Modal::Buttons::OkCancel, Modal::Icon::Question) ==
        DialogResult::Ok)
        UiThread::Run([&] { DesktopOpen::OpenOrWarn(folder, DesktopOpen::What::Folder, this); });
}

void InnerContact::ExportDatabaseTask(void* page)
{
    // `page` is the InnerContact that OnCommand posted with this task.
    static_cast<InnerContact*>(page)->ExportDatabase();
}
