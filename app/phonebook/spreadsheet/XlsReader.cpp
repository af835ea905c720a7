#include "app/phonebook/spreadsheet/XlsReader.h"

#include "app/phonebook/spreadsheet/Biff.h"
#include "app/phonebook/spreadsheet/CompoundFile.h"
#include "app/phonebook/spreadsheet/Limits.h"
#include "app/phonebook/spreadsheet/SpreadsheetError.h"

namespace Spreadsheet {

std::optional<SheetData> ReadXls(const CompoundFile::Reader& container)
{
    // A BIFF8 workbook lives in "Workbook"; some writers name it "Book", as Excel 5.0/95 did.
    std::optional<std::string> stream = container.Stream(L"Workbook");
    if (!stream)
        stream = container.Stream(L"Book");
    if (!stream)
        throw Error(Problem::NotSpreadsheet, "the file is an office document, not a workbook");
    Biff::Workbook workbook = Biff::Scan(*stream);
    // Only a workbook the spreadsheet programs encrypted without a password of its own is read.
    if (workbook.encrypted)
        workbook = Biff::Scan(Biff::DecryptWithDefaultPassword(*stream));
    if (workbook.version != Biff::Biff8Version)
        throw Error(Problem::Unsupported, "workbooks of Excel 5.0/95 and older are not supported; save it as .xls");
    if (!workbook.hasWorksheet)
        return std::nullopt;

    SheetData sheet;
    sheet.date1904 = workbook.date1904;
    // One format-table entry per XF, so a cell's XF index is its format index (shifted past General).
    for (const std::wstring& code : workbook.xfFormats)
        sheet.formats.push_back(code);
    for (Biff::SheetCell& placed : workbook.cells) {
        Cell cell = std::move(placed.value);
        cell.format = placed.xf < workbook.xfFormats.size() ? placed.xf + 1 : 0;
        if (cell.kind == Cell::Kind::Empty || (cell.kind == Cell::Kind::Text && cell.text.empty())) {
            sheet.Erase(placed.row + 1, placed.column + 1);
            continue;
        }
        if (sheet.TextCharacters() + cell.text.size() > Limits::TextCharacters)
            throw Error(Problem::TooLarge, "the worksheet holds more text than the program reads");
        sheet.Set(placed.row + 1, placed.column + 1, std::move(cell));
    }
    return sheet;
}

} // namespace Spreadsheet
