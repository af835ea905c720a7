/*
 * Makes and recognises timestamped sheet names. Now takes the local wall-clock time with
 * milliseconds, SheetName formats it after a prefix, and IsSheetName checks a name against that
 * exact shape, which SheetFile::RemoveLeftovers relies on when it picks leftover partial files.
 */
#include "app/phonebook/SheetNames.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace SheetNames {

LocalTime Now()
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    // The milliseconds come from the same now as the seconds, so both parts describe one instant.
    const auto millisecond = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    return {local.tm_year + 1900,         local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
            static_cast<int>(millisecond)};
}

std::wstring SheetName(const std::wstring& prefix, const LocalTime& time)
{
    wchar_t stamp[64];
    // Fixed field widths give every name the same length for a given prefix, such as 2015-03-05
    // 14_07_09.123, and IsSheetName depends on that length.
    std::swprintf(stamp, sizeof stamp / sizeof stamp[0], L"%04d-%02d-%02d %02d_%02d_%02d.%03d", time.year, time.month,
                  time.day, time.hour, time.minute, time.second, time.millisecond);
    return prefix + stamp + L".xls";
}

bool IsSheetName(const std::wstring& prefix, const std::wstring& name)
{
    // What SheetName puts after the prefix, a digit for each 0.
    static const std::wstring shape = L"0000-00-00 00_00_00.000.xls";
    if (name.size() != prefix.size() + shape.size() || name.compare(0, prefix.size(), prefix) != 0)
        return false;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        const wchar_t c = name[prefix.size() + i];
        // Each '0' of the shape accepts any digit and every other character must match exactly, so
        // the check is on form only: a stamp such as 2015-13-99 still passes.
        if (shape[i] == L'0' ? (c < L'0' || c > L'9') : c != shape[i])
            return false;
    }
    return true;
}

} // namespace SheetNames

std::wstring NewContactSheetName()
{
    // Two names asked for within the same millisecond come out the same.
    return SheetNames::SheetName(SheetNames::kContactPrefix, SheetNames::Now());
}

std::wstring NewGroupSheetName()
{
    return SheetNames::SheetName(SheetNames::kGroupPrefix, SheetNames::Now());
}
