#pragma once

#include <string>

// Names of the spreadsheets the pages make: a prefix, the local time to the millisecond and
// ".xls", such as 通讯录2015-03-05 14_07_09.123.xls.
namespace SheetNames {

inline const std::wstring kContactPrefix = L"通讯录";
inline const std::wstring kGroupPrefix = L"集团名片";
// Pattern of the working folder's listing, after the folder: "/" + prefix + this.
inline const std::wstring kListPattern = L"*.xls*";

struct LocalTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

LocalTime Now();
std::wstring SheetName(const std::wstring& prefix, const LocalTime& time);
// Whether `name` is one SheetName makes with this prefix.
bool IsSheetName(const std::wstring& prefix, const std::wstring& name);

} // namespace SheetNames

std::wstring NewContactSheetName();
std::wstring NewGroupSheetName();
