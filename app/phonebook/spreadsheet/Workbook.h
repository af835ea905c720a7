#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/phonebook/spreadsheet/SpreadsheetError.h"

// The spreadsheet holders of the phone-book pages: `ExcelWorkbook` and `WpsWorkbook`, one open
// workbook each, on the program's own engine (no spreadsheet application is driven).
//
// Callers keep the order of the automation they stand in for:
//
//     ExcelWorkbook excel;
//     Spreadsheet::Application application = excel.CreateApplication();
//     if (application) {
//         Spreadsheet::Worksheet worksheet = excel.Open(application, path);  // first worksheet
//         const Spreadsheet::UsedSize size = excel.GetUsedSize(worksheet);
//         Spreadsheet::Cells cells = excel.GetCells(worksheet);
//         for (int row = 1; row <= size.rows; ++row)
//             excel.ReadRow(cells, row, size.columns);   // or WriteRow(cells, row, texts)
//         excel.Close();  // optional: saves now and reports a failed save
//     }                   // else the same with WpsWorkbook; else neither is "installed"
//
// Both holders derive from Spreadsheet::Holder, so a caller may also hold either through it.
//
// Handles. Application, Worksheet and Cells stand for the automation drivers: a handle is
// empty (false) when the step that gave it had nothing to give. Operations on an empty handle,
// or on a handle of another holder, read and write nothing, as the drivers do.
//
// Errors. A file that cannot be opened, or a write that is refused, ends the caller's task the
// way an automation error does: the operation throws Spreadsheet::Error (SpreadsheetError.h),
// whose what() is a clear English sentence about the file and whose GetProblem() tells the
// kind (unreadable, not a workbook, unsupported kind such as .xlsb, encrypted, damaged, too
// large, not writable, save failed). Nothing is caught inside; the holder's destructor still
// closes the workbook on the way out.
//
// Kinds. The kind is found by content, never by the name: a compound file holding a workbook
// stream is .xls (BIFF8), a zip with the workbook parts is .xlsx. An .xlsm
// is OOXML too: its cells are read like those of an .xlsx, its macros are never run, and like
// every .xlsx it is never written. A workbook that a spreadsheet program encrypted with its
// built-in default password (its structure is protected; it opens without asking) is read and
// never written. .xlsb, password-protected workbooks ("EncryptedPackage" or a FILEPASS record
// with a password of their own), .xls older than BIFF8 (Excel 5.0/95 and before) and files of
// other kinds are refused with their problem.
//
// Cell text. `ExcelWorkbook` reads by value: text as it stands; whole numbers without ".0"
// (13800138000 stays 13800138000); other numbers on the 15 significant digits spreadsheets
// show (3.14, 310101195608231000, 1E+20);
// TRUE/FALSE; error codes (#VALUE!); dates as yyyy/m/d (with h:mm:ss when the time is not
// midnight). `WpsWorkbook` gives the displayed text where the cell's number format is a simple
// one (General in a standard-width column, 0, 0.00, #,##0, #,##0.00, percentages, text "@",
// dates and times such as yyyy-mm-dd or yyyy"年"m"月"d"日") and falls back to the value text
// for any other format (scientific, fractions, currencies, conditions, colours).
//
// Used size. GetUsedSize counts from A1 to the last row and the last column that hold a
// value, so a sheet that starts lower or further right loses nothing. Formatted empty cells do
// not count.
//
// Writing. WriteRow puts string values. Only an .xls is written, and only one that the
// engine's writer can reproduce exactly (the program's templates and the sheets made from
// them): any other .xls, and every .xlsx, is refused at the first WriteRow with
// Problem::NotWritable before anything changes, since rewriting it would drop content the
// writer does not carry. A read-only file or folder is refused the same way.
//
// New sheets. CopyTemplate below stands in for CopyFileW of a template: the copy is a new file
// of the user's, writable even when the installed template is read-only.
//
// Closing. The destructor never throws. It saves only a workbook that was written; a
// workbook that was only read is never rewritten and keeps its bytes exactly. Saving goes to a
// temporary file renamed over the target, so a failed save keeps the old file; a file that
// another program changed while it was open is not overwritten. Close() does the same as the
// destructor but throws Problem::SaveFailed, so a caller can report a save that failed.
namespace Spreadsheet {

class Book;
class Holder;

// One handle type per role, so a worksheet cannot be passed where cells are expected.
template <typename Role>
class Handle {
public:
    explicit operator bool() const { return owner_ != nullptr; }

private:
    friend class Holder;
    const Holder* owner_ = nullptr;
};

using Application = Handle<struct ApplicationRole>;
using Worksheet = Handle<struct WorksheetRole>;
using Cells = Handle<struct CellsRole>;

struct UsedSize {
    int rows = 0;
    int columns = 0;
};

class Holder {
public:
    virtual ~Holder();
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;

    // Empty while the test seam below says no spreadsheet application is installed.
    Application CreateApplication();
    // Opens the workbook at the full path and gives its first worksheet in workbook order;
    // empty when the workbook has none or the application handle is empty. Throws Error.
    Worksheet Open(const Application& application, const std::wstring& path);
    UsedSize GetUsedSize(const Worksheet& worksheet) const;
    Cells GetCells(const Worksheet& worksheet);
    // One text per column 1..columns of the 1-based row, "" for an empty cell; empty when
    // columns <= 0.
    std::vector<std::wstring> ReadRow(const Cells& cells, int row, int columns) const;
    // Writes the texts into columns 1, 2, ... of the 1-based row as string values; true when
    // the handle was set (an empty vector writes nothing). Throws Error(NotWritable).
    bool WriteRow(const Cells& cells, int row, const std::vector<std::wstring>& texts);
    // Saves a written workbook now and closes it; throws Error(SaveFailed). The handles are
    // empty afterwards.
    void Close();

    // Test seam: while set, CreateApplication of both holders gives an empty handle, as on a
    // computer with neither spreadsheet application.
    static void SetNoApplication(bool none);

protected:
    enum class TextRule { Value, Displayed };
    explicit Holder(TextRule rule);

private:
    bool Owns(const Worksheet& worksheet) const;

    TextRule rule_;
    bool started_ = false;
    std::unique_ptr<Book> book_;
};

// Copies a template to `to`, replacing a file there, as a new file of the user's: its
// permissions come from the user's umask, not from the template. False when the copy failed;
// nothing is left half-written at `to`.
bool CopyTemplate(const std::wstring& from, const std::wstring& to);

} // namespace Spreadsheet

// Reads cells by value, as the Excel object model's Value does.
class ExcelWorkbook : public Spreadsheet::Holder {
public:
    ExcelWorkbook();
};

// Reads cells by their displayed text, as WPS Spreadsheets' Text does.
class WpsWorkbook : public Spreadsheet::Holder {
public:
    WpsWorkbook();
};
