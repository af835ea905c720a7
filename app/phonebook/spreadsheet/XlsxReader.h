#pragma once

#include <optional>
#include <string>

#include "app/phonebook/spreadsheet/Cell.h"

namespace Spreadsheet {

// True when the bytes are a zip archive (the container of .xlsx).
bool IsZip(const std::string& bytes);

// Reads the first worksheet, in the workbook's order, of the .xlsx (or .xlsm) package in
// `bytes`: shared and inline strings (rich text runs joined, phonetic guides left out, _xHHHH_
// escapes decoded), numbers, ISO 8601 dates and times, booleans, errors and formula results,
// with each cell's number format. Elements count only in their namespace; part names compare
// without letter case and with a backslash as a slash.
// Empty when the workbook has no worksheet. Throws Error: NotSpreadsheet for a zip that is no
// workbook, Unsupported for a binary (.xlsb) workbook, Damaged for a broken archive or XML or
// a worksheet of another kind, TooLarge past the bounds of Limits.h.
std::optional<SheetData> ReadXlsx(const std::string& bytes);

// The same read with every part through libxml2, as ReadXlsx reads what its own scanner
// declines: tests hold the two against each other.
std::optional<SheetData> ReadXlsxWithLibxml2(const std::string& bytes);

} // namespace Spreadsheet
