#pragma once

#include <optional>

#include "app/phonebook/spreadsheet/Cell.h"
#include "app/phonebook/spreadsheet/CompoundFile.h"

namespace Spreadsheet {

// Reads the first worksheet of the .xls in the compound file the caller has opened. Values come
// from libfreexl; the number formats of the cells, formula results, booleans and errors, which
// it leaves out, from the BIFF8 stream.
// Empty when the workbook has no worksheet. Throws Error; workbooks older than BIFF8 (Excel
// 5.0/95) are Unsupported.
std::optional<SheetData> ReadXls(const CompoundFile::Reader& container);

} // namespace Spreadsheet
