#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/phonebook/spreadsheet/CellText.h"
#include "app/phonebook/spreadsheet/CompoundFile.h"
#include "app/phonebook/spreadsheet/EncryptedPackage.h"
#include "app/phonebook/spreadsheet/SpreadsheetError.h"
#include "app/phonebook/spreadsheet/XlsReader.h"
#include "app/phonebook/spreadsheet/XlsWriter.h"

// Any bytes handed in as an .xls: the container, the whole read of the first worksheet (its
// BIFF8 records, their decryption with the default password, the cells shown both ways), an
// encrypted .xlsx package and the writer's own parser give a result or a problem, never a
// crash; what the writer's parser accepts writes back to a file it accepts again.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    try {
        const Spreadsheet::CompoundFile::Reader container(bytes);
        if (container.Has(L"EncryptionInfo"))
            Spreadsheet::DecryptPackage(container);
        if (const auto sheet = Spreadsheet::ReadXls(container)) {
            for (int row = 1; row <= sheet->LastRow() && row <= 64; ++row)
                for (int column = 1; column <= sheet->LastColumn() && column <= 64; ++column)
                    if (const auto* cell = sheet->Find(row, column)) {
                        Spreadsheet::ValueText(*cell, *sheet);
                        Spreadsheet::DisplayedText(*cell, *sheet);
                    }
        }
    } catch (const Spreadsheet::Error&) {
    }
    if (const auto book = Spreadsheet::Xls::Parse(bytes)) {
        const std::string written = Spreadsheet::Xls::Write(*book);
        if (!Spreadsheet::Xls::Parse(written))
            std::abort();
    }
    return 0;
}
