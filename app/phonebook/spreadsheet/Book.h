#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/phonebook/spreadsheet/Cell.h"
#include "app/phonebook/spreadsheet/XlsWriter.h"

namespace Spreadsheet {

// One open workbook file and its first worksheet: what both holders work on.
class Book {
public:
    // Reads the file and finds its kind by content: a compound file holding a workbook stream
    // is .xls, a zip with the workbook parts is .xlsx (an .xlsm too: its cells are read, its
    // macros neither run nor change). Throws Error with the problem of the file.
    explicit Book(const std::wstring& path);

    bool HasWorksheet() const { return sheet_.has_value(); }
    const SheetData& Sheet() const { return *sheet_; }
    // The used area from A1: the last row and the last column that hold something.
    int UsedRows() const { return sheet_ ? sheet_->LastRow() : 0; }
    int UsedColumns() const { return sheet_ ? sheet_->LastColumn() : 0; }

    // Puts text into a cell of the first worksheet (1-based); an empty text empties it. The first
    // write checks that the file can be written without loss and throws Error(NotWritable) when not.
    void Write(int row, int column, const std::wstring& text);
    bool Changed() const { return changed_; }
    // Saves a changed workbook over its file through a temporary file, so a failed save leaves
    // the old file as it was. Throws Error(SaveFailed). Does nothing when nothing changed.
    void Save();

private:
    void MakeWritable();

    std::wstring path_;
    std::string original_;
    bool xls_ = false;
    std::optional<SheetData> sheet_;
    std::optional<Xls::Book> model_;
    bool changed_ = false;
};

} // namespace Spreadsheet
