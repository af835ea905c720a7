#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "app/phonebook/spreadsheet/CellText.h"
#include "app/phonebook/spreadsheet/SpreadsheetError.h"
#include "app/phonebook/spreadsheet/XlsxReader.h"

namespace {

using Spreadsheet::SheetData;

// The cells of a read (at most 64 by 64, each shown both ways) or its problem, as text.
std::string Outcome(std::optional<SheetData> (*read)(const std::string&), const std::string& bytes)
{
    try {
        const auto sheet = read(bytes);
        if (!sheet)
            return "no worksheet";
        std::string cells = std::to_string(sheet->LastRow()) + "x" + std::to_string(sheet->LastColumn()) + " " +
            std::to_string(sheet->Count()) + (sheet->date1904 ? " 1904" : "") + "\n";
        for (int row = 1; row <= sheet->LastRow() && row <= 64; ++row)
            for (int column = 1; column <= sheet->LastColumn() && column <= 64; ++column)
                if (const auto* cell = sheet->Find(row, column)) {
                    const std::wstring value = Spreadsheet::ValueText(*cell, *sheet);
                    const std::wstring shown = Spreadsheet::DisplayedText(*cell, *sheet);
                    cells += std::to_string(row) + "," + std::to_string(column) + " " +
                        std::to_string(static_cast<int>(cell->kind)) + " " + std::to_string(cell->format) + " " +
                        std::string(value.begin(), value.end()) + "|" + std::string(shown.begin(), shown.end()) + "\n";
                }
        return cells;
    } catch (const Spreadsheet::Error& error) {
        return std::to_string(static_cast<int>(error.GetProblem())) + " " + error.what();
    }
}

} // namespace

// Any bytes handed in as an .xlsx: the reader gives cells or a problem, never a crash, every
// cell it gives can be shown both ways, and its XML scanner changes nothing libxml2 reads.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    if (Outcome(Spreadsheet::ReadXlsx, bytes) != Outcome(Spreadsheet::ReadXlsxWithLibxml2, bytes))
        std::abort();
    return 0;
}
