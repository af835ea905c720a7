#include <cstddef>
#include <cstdint>
#include <string>

#include "app/phonebook/spreadsheet/CellText.h"
#include "app/phonebook/spreadsheet/SpreadsheetError.h"
#include "app/phonebook/spreadsheet/XlsxReader.h"

// Any bytes handed in as an .xlsx: the reader gives cells or a problem, never a crash, and
// every cell it gives can be shown both ways.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    try {
        const auto sheet = Spreadsheet::ReadXlsx(bytes);
        if (!sheet)
            return 0;
        for (int row = 1; row <= sheet->LastRow() && row <= 64; ++row)
            for (int column = 1; column <= sheet->LastColumn() && column <= 64; ++column)
                if (const auto* cell = sheet->Find(row, column)) {
                    Spreadsheet::ValueText(*cell, *sheet);
                    Spreadsheet::DisplayedText(*cell, *sheet);
                }
    } catch (const Spreadsheet::Error&) {
    }
    return 0;
}
