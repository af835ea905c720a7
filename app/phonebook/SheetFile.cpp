/*
 * Reads and writes a worksheet through whichever spreadsheet holder starts, ExcelWorkbook first
 * and WpsWorkbook second. ReadRows hands every used row to a callback and turns a
 * Spreadsheet::Error into a problem text through Reason. WriteRows copies the template under a
 * hidden partial name, fills rows from 2 on, closes the holder and only then renames the file to
 * its final path; RemoveUnlessKept deletes the partial file on every early return or throw.
 * RemoveLeftovers clears partial files that a run which died left behind, matching their names
 * through SheetNames.
 */
#include "app/phonebook/SheetFile.h"

#include <memory>

#include "app/phonebook/PhonebookTexts.h"
#include "app/phonebook/SheetNames.h"
#include "app/phonebook/spreadsheet/Workbook.h"
#include "util/FileOps.h"
#include "util/StringOp.h"

namespace SheetFile {
namespace {

// Starts the Excel holder, else the WPS holder; null when neither starts.
std::unique_ptr<Spreadsheet::Holder> Start(Spreadsheet::Application& application)
{
    std::unique_ptr<Spreadsheet::Holder> holder = std::make_unique<ExcelWorkbook>();
    // application is an out-parameter: the second attempt overwrites it, so on a null return it
    // holds the failed WpsWorkbook result.
    application = holder->CreateApplication();
    if (application)
        return holder;
    holder = std::make_unique<WpsWorkbook>();
    application = holder->CreateApplication();
    if (application)
        return holder;
    return nullptr;
}

// Removes a half-made file unless told to keep it.
class RemoveUnlessKept {
public:
    explicit RemoveUnlessKept(const std::wstring& path) : path_(path) {}
    ~RemoveUnlessKept()
    {
        // The removal sits in the destructor, so any return or exception between construction and
        // Keep deletes the partial file.
        if (!kept_)
            Util::File::Destroy(path_);
    }
    void Keep() { kept_ = true; }

private:
    std::wstring path_;
    bool kept_ = false;
};

const std::wstring kPartialStart = L".";
const std::wstring kPartialEnd = L".part";

// The hidden name beside `path` under which a sheet is made: the working folder's listing
// never shows it.
std::wstring PartialPath(const std::wstring& path)
{
    const std::wstring::size_type slash = path.rfind(L'/');
    const std::wstring::size_type nameStart = slash == std::wstring::npos ? 0 : slash + 1;
    // Only the file name gets the dot and suffix: "dir/book.xls" becomes "dir/.book.xls.part", and
    // "book.xls" with no slash becomes ".book.xls.part".
    return path.substr(0, nameStart) + kPartialStart + path.substr(nameStart) + kPartialEnd;
}

} // namespace

bool ReadRows(const std::wstring& path,
              const std::function<void(int row, int rows, const std::vector<std::wstring>& texts)>& row,
              std::vector<std::wstring>& problems)
{
    Spreadsheet::Application application;
    const std::unique_ptr<Spreadsheet::Holder> holder = Start(application);
    if (!holder) {
        problems.push_back(PhonebookText::kNoApplication);
        return false;
    }
    try {
        const Spreadsheet::Worksheet worksheet = holder->Open(application, path);
        const Spreadsheet::UsedSize size = holder->GetUsedSize(worksheet);
        const Spreadsheet::Cells cells = holder->GetCells(worksheet);
        // Rows are 1-based and include header row 1; each ReadRow gives size.columns texts, so
        // callers index cells by column position.
        for (int r = 1; r <= size.rows; ++r)
            row(r, size.rows, holder->ReadRow(cells, r, size.columns));
    } catch (const Spreadsheet::Error& error) {
        // Only Spreadsheet::Error is caught here; anything else the row callback throws, such as
        // SheetColumns::MissingNumberColumn, passes on to the caller.
        problems.push_back(Util::Text::StringOp::GetFileName(path) + PhonebookText::kSheetProblemSeparator +
                           Reason(error.GetProblem()));
        return false;
    }
    return true;
}

int WriteRows(const std::wstring& path, const std::wstring& templatePath, int count,
              const std::function<std::vector<std::wstring>(int index)>& texts,
              const std::function<void(int done, int total)>& written)
{
    // Made whole under another name and only then given its own, so a sheet under its name is
    // never half-made, even when the program dies while writing it.
    const std::wstring partial = PartialPath(path);
    // The template is copied before any holder starts, so a missing template gives -1 even on a
    // computer with no holder at all.
    if (!Spreadsheet::CopyTemplate(templatePath, partial))
        return -1;
    // Declared before the holder, so the file goes after the holder has closed it.
    RemoveUnlessKept halfMade(partial);
    Spreadsheet::Application application;
    const std::unique_ptr<Spreadsheet::Holder> holder = Start(application);
    if (!holder)
        return -2;
    const Spreadsheet::Worksheet worksheet = holder->Open(application, partial);
    if (!worksheet)
        return -1;
    const Spreadsheet::Cells cells = holder->GetCells(worksheet);
    for (int i = 0; i < count; ++i) {
        // With count 3 this writes rows 2, 3 and 4 and reports 1/3, 2/3 and 3/3, leaving the
        // template's row 1 as it is.
        holder->WriteRow(cells, i + 2, texts(i));
        written(i + 1, count);
    }
    // The holder is closed before the rename, so the file is not moved while the holder still has
    // it open.
    holder->Close();
    // Never over another file: the name is new.
    if (!Util::File::Rename(partial, path))
        return -1;
    // Keep comes only after a successful rename; a failed rename leaves the partial file to the
    // destructor, which deletes it.
    halfMade.Keep();
    return 0;
}

void RemoveLeftovers(const std::wstring& folder, const std::wstring& prefix)
{
    // The pattern is the partial form of folder/prefix*, that is folder/.prefix*.part, so the
    // listing gives only hidden names for this prefix.
    for (const std::wstring& name : Util::Folder::GetFiles(PartialPath(folder + L"/" + prefix + L"*"))) {
        // The length test comes first so that the substr length below cannot wrap around on a
        // short name.
        if (name.size() < kPartialStart.size() + kPartialEnd.size() || !name.starts_with(kPartialStart) ||
            !name.ends_with(kPartialEnd))
            continue;
        const std::wstring sheet =
            name.substr(kPartialStart.size(), name.size() - kPartialStart.size() - kPartialEnd.size());
        // A hidden name whose middle is not a timestamped sheet name of this prefix is left alone,
        // so a user's own dotted file survives.
        if (SheetNames::IsSheetName(prefix, sheet))
            Util::File::Destroy(folder + L"/" + name);
    }
}

std::wstring Reason(Spreadsheet::Problem problem)
{
    using namespace PhonebookText;
    switch (problem) {
    case Spreadsheet::Problem::CannotRead: return kSheetCannotRead;
    case Spreadsheet::Problem::NotSpreadsheet: return kSheetNotSpreadsheet;
    case Spreadsheet::Problem::Unsupported: return kSheetUnsupported;
    case Spreadsheet::Problem::Encrypted: return kSheetEncrypted;
    case Spreadsheet::Problem::ProtectedWithoutPassword: return kSheetProtectedWithoutPassword;
    case Spreadsheet::Problem::Damaged: return kSheetDamaged;
    case Spreadsheet::Problem::TooLarge: return kSheetTooLarge;
    case Spreadsheet::Problem::NotWritable: return kSheetNotWritable;
    case Spreadsheet::Problem::SaveFailed: return kSheetSaveFailed;
    }
    // Reached for a Problem value the switch does not list, which falls back to the cannot-read
    // text.
    return kSheetCannotRead;
}

} // namespace SheetFile
