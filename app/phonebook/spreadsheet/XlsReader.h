#pragma once

#include <optional>
#include <string>

#include "app/phonebook/spreadsheet/Cell.h"

namespace Spreadsheet {

// Reads the first worksheet of the .xls whose bytes the caller has read and found to be a
// compound file. Values come from libfreexl; the number formats of the cells, formula results,
// booleans and errors, which it leaves out, from the BIFF8 stream.
// Empty when the workbook has no worksheet. Throws Error; workbooks older than BIFF8 (Excel
// 5.0/95) are Unsupported.
std::optional<SheetData> ReadXls(const std::string& bytes);

} // namespace Spreadsheet
