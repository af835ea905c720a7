#pragma once

#include <string>

#include "app/phonebook/spreadsheet/Cell.h"

// The two ways a cell becomes text, one per holder.
namespace Spreadsheet {

// The code of a built-in number format by its id, as a Chinese-locale spreadsheet shows it;
// empty for an id that has no built-in code.
std::wstring BuiltInFormat(int id);

// True when the format shows a number as a date or a time.
bool IsDateFormat(const std::wstring& code);

// By value: text as it stands; whole numbers below 1e15 without a fraction (13800138000); other
// numbers on the 15 significant digits spreadsheets keep, in the shorter of plain and
// scientific notation (3.14, 0.3 for 0.1 + 0.2, 310101195608231000, 1E+20); booleans TRUE or
// FALSE; errors by their code;
// numbers in a date format as yyyy/m/d, with " h:mm:ss" when the time of day is not midnight
// and as h:mm:ss alone for a time without a date.
std::wstring ValueText(const Cell& cell, const SheetData& sheet);

// As displayed: a number in a simple format (General, 0, 0.00, #,##0, #,##0.00, percentages,
// text "@", dates and times) as the format shows it, on 15 significant digits; any other format
// falls back to ValueText.
// General shows at most 11 characters, as a column of standard width does (1.38001E+11).
std::wstring DisplayedText(const Cell& cell, const SheetData& sheet);

} // namespace Spreadsheet
