#pragma once

#include <optional>
#include <string>

// Dates and times of the serial day numbers that spreadsheets store.
namespace Spreadsheet::DateText {

struct Date {
    int year, month, day, hour, minute, second;
    int weekday; // 0 Sunday
};

// The serial day number of a date: in the 1900 system day 1 is 1900-01-01 and day 60 the
// 29 February 1900 that the system counts; in the 1904 system day 0 is 1904-01-01.
long long Serial(int year, int month, int day, bool date1904);

// A serial day number as a date; empty outside the range spreadsheets show (years 1900 to 9999).
std::optional<Date> FromSerial(double serial, bool date1904);

// yyyy/m/d, with " h:mm:ss" when the time is not midnight; h:mm:ss alone for a serial below 1.
std::wstring ValueText(const Date& date, double serial);

// The date as one section of a date format shows it; empty when the section holds something
// not shown here (a condition, a colour, elapsed time, fractions of a second).
std::optional<std::wstring> Format(const std::wstring& section, const Date& date);

} // namespace Spreadsheet::DateText
