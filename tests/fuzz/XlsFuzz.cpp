#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/phonebook/spreadsheet/Biff.h"
#include "app/phonebook/spreadsheet/CompoundFile.h"
#include "app/phonebook/spreadsheet/EncryptedPackage.h"
#include "app/phonebook/spreadsheet/SpreadsheetError.h"
#include "app/phonebook/spreadsheet/XlsWriter.h"

// Any bytes handed in as an .xls: the container, the BIFF8 records, their decryption with the
// default password, the copy that libfreexl reads, an encrypted .xlsx package and the writer's
// own parser give a result or a problem, never a crash; what the writer's parser accepts writes
// back to a file it accepts again.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    try {
        const Spreadsheet::CompoundFile::Reader container(bytes);
        if (container.Has(L"EncryptionInfo"))
            Spreadsheet::DecryptPackage(container);
        if (const auto stream = container.Stream(L"Workbook")) {
            Spreadsheet::Biff::Workbook workbook = Spreadsheet::Biff::Scan(*stream);
            if (workbook.encrypted)
                workbook = Spreadsheet::Biff::Scan(Spreadsheet::Biff::DecryptWithDefaultPassword(*stream));
            // What libfreexl is given is itself a workbook whose plain records read back unchanged.
            if (!workbook.plainRecords.empty() &&
                Spreadsheet::Biff::Scan(Spreadsheet::Biff::FreexlCopy(workbook)).plainRecords != workbook.plainRecords)
                std::abort();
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
