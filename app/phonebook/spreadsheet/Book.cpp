#include "app/phonebook/spreadsheet/Book.h"

#include <sys/stat.h>
#include <unistd.h>

#include "app/phonebook/spreadsheet/CompoundFile.h"
#include "app/phonebook/spreadsheet/EncryptedPackage.h"
#include "app/phonebook/spreadsheet/Limits.h"
#include "app/phonebook/spreadsheet/SpreadsheetError.h"
#include "app/phonebook/spreadsheet/XlsReader.h"
#include "app/phonebook/spreadsheet/XlsxReader.h"
#include "util/FileOps.h"
#include "util/StringOp.h"

namespace Spreadsheet {
namespace {

using Util::Text::StringOp::ToUTF8;

// Bytes a BIFF record of a pre-BIFF8 workbook stored bare (not in a compound file) starts with.
bool IsBareBiff(const std::string& bytes)
{
    return bytes.size() >= 2 && bytes[0] == '\x09' &&
        (bytes[1] == '\x00' || bytes[1] == '\x02' || bytes[1] == '\x04' || bytes[1] == '\x08');
}

std::string ReadBounded(const std::wstring& path)
{
    struct stat info {};
    const std::string name = ToUTF8(path);
    if (stat(name.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        throw Error(Problem::CannotRead, "the file does not exist or cannot be read");
    if (static_cast<std::uint64_t>(info.st_size) > Limits::FileBytes)
        throw Error(Problem::TooLarge, "the file is larger than the program reads");
    if (access(name.c_str(), R_OK) != 0)
        throw Error(Problem::CannotRead, "the file cannot be read");
    std::string bytes = Util::File::ReadAllContent(path);
    if (bytes.size() != static_cast<std::size_t>(info.st_size))
        throw Error(Problem::CannotRead, "the file could not be read whole");
    return bytes;
}

// The length of a text in UTF-16 units, as an .xls stores it.
std::size_t Utf16Units(const std::wstring& text)
{
    std::size_t units = 0;
    for (const wchar_t c : text)
        units += static_cast<std::uint32_t>(c) > 0xFFFF ? 2 : 1;
    return units;
}

// The folder of a path, for the rename that replaces the file.
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

Book::Book(const std::wstring& path) : path_(path), original_(ReadBounded(path))
{
    if (CompoundFile::HasSignature(original_)) {
        const CompoundFile::Reader container(original_);
        if (container.Has(L"EncryptedPackage") || container.Has(L"EncryptionInfo")) {
            // An encrypted .xlsx: read when encrypted without a password of its own.
            sheet_ = ReadXlsx(DecryptPackage(container));
        } else {
            if (!container.Has(L"Workbook") && !container.Has(L"Book"))
                throw Error(Problem::NotSpreadsheet, "the file is an office document, not a workbook");
            xls_ = true;
            sheet_ = ReadXls(container);
        }
    } else if (IsZip(original_)) {
        sheet_ = ReadXlsx(original_);
    } else if (IsBareBiff(original_)) {
        throw Error(Problem::Unsupported, "workbooks of the oldest .xls kinds are not supported; save it as .xls");
    } else {
        throw Error(Problem::NotSpreadsheet, "the file is not a workbook (.xls or .xlsx)");
    }
    if (sheet_ && static_cast<std::uint64_t>(UsedRows()) * static_cast<std::uint64_t>(UsedColumns()) > Limits::UsedArea)
        throw Error(Problem::TooLarge, "the worksheet's used area is larger than the program reads");
}

void Book::MakeWritable()
{
    if (!xls_)
        throw Error(Problem::NotWritable, "only .xls workbooks are written; this one is left as it is");
    if (!model_) {
        // Written only when writing the cells read gives back exactly this file: anything the
        // writer would drop (formats, formulas, pictures, other sheets' content) stays safe.
        auto parsed = Xls::Parse(original_);
        if (!parsed || parsed->sheets.empty() || Xls::Write(*parsed) != original_)
            throw Error(Problem::NotWritable,
                        "this .xls holds content that the program cannot write back; it is left as it is");
        model_ = std::move(parsed);
    }
    const std::string name = ToUTF8(path_);
    if (access(name.c_str(), W_OK) != 0 || access(FolderOf(name).c_str(), W_OK) != 0)
        throw Error(Problem::NotWritable, "the file or its folder is read-only");
}

void Book::Write(int row, int column, const std::wstring& text)
{
    if (!sheet_)
        return;
    if (row < 1 || row > Limits::XlsRows || column < 1 || column > Limits::XlsColumns)
        throw Error(Problem::NotWritable, "the cell lies outside the sheet of an .xls workbook");
    if (Utf16Units(text) > Limits::XlsCellUnits)
        throw Error(Problem::NotWritable, "the text is longer than a cell of an .xls workbook holds");
    if (!changed_)
        MakeWritable();
    Xls::Sheet& target = model_->sheets.front();
    const std::pair<int, int> at{row - 1, column - 1};
    if (text.empty()) {
        target.cells.erase(at);
        sheet_->Erase(row, column);
    } else {
        // A new cell takes the style of its column, so typed digits stay text where the
        // template says so.
        std::uint16_t style = Xls::Style::General;
        for (const Xls::Column& range : target.columns)
            if (at.second >= range.first && at.second <= range.last)
                style = range.style;
        const auto [cell, added] = target.cells.try_emplace(at, Xls::TextCell{text, style});
        if (!added)
            cell->second.text = text;
        Cell value;
        value.kind = Cell::Kind::Text;
        value.text = text;
        sheet_->Set(row, column, std::move(value));
    }
    changed_ = true;
}

void Book::Save()
{
    if (!changed_)
        return;
    // Another program may have saved the file meanwhile: its version is not overwritten.
    if (Util::File::ReadAllContent(path_) != original_)
        throw Error(Problem::SaveFailed, "the file was changed by another program while it was open; not saved");
    const std::string bytes = Xls::Write(*model_);
    if (!Util::File::WriteAllContent(path_, bytes))
        throw Error(Problem::SaveFailed, "the workbook could not be saved; the file is unchanged");
    original_ = bytes;
    changed_ = false;
}

} // namespace Spreadsheet
