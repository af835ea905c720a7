#pragma once

#include <optional>

#include "app/phonebook/spreadsheet/Cell.h"
#include "app/phonebook/spreadsheet/CompoundFile.h"

namespace Spreadsheet {

// Reads the first worksheet of the .xls in the compound file the caller has opened, in one pass
// over its BIFF8 records: numbers, texts, shared strings, formula results, booleans, errors and
// each cell's number format. Dates and times are numbers in a date format, as the file stores
// them.
// Empty when the workbook has no worksheet. Throws Error; workbooks older than BIFF8 (Excel
// 5.0/95) are Unsupported.
std::optional<SheetData> ReadXls(const CompoundFile::Reader& container);

} // namespace Spreadsheet
