/*
 * Converts between civil dates and spreadsheet serial day numbers in both the 1900 and 1904
 * systems. It also renders a Date either as fixed value text or through one section of a number
 * format. Serial and FromSerial both work through a day count from 1970-01-01, so the two systems
 * differ only in the epoch added or subtracted. Format first cuts the section into tokens with
 * DateTokens, which also settles whether an m run means month or minutes, and then prints each
 * token from the Date. FromSerial supplies the weekday that ddd and dddd need.
 */
#include "app/phonebook/spreadsheet/DateText.h"

#include <array>
#include <cmath>
#include <cwchar>
#include <cwctype>
#include <vector>

namespace Spreadsheet::DateText {
namespace {

// Days from 1970-01-01 to a civil date and back (proleptic Gregorian).
long long DaysFromCivil(long long y, unsigned m, unsigned d)
{
    // Years start in March here so a leap day ends its year; January and February count in the
    // year before. Trace 1970-01-01: y 1969, era 4, yoe 369, doy 306, doe 135080, and 4 * 146097 +
    // 135080 - 719468 gives 0.
    y -= m <= 2;
    // Rounds the era toward negative infinity so years before 0 fall into the right 400-year
    // cycle.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Numbers March as 0 through February as 11 and counts days into the shifted year; for
    // January, m + 9 = 10 gives 1532 / 5 = 306.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

void CivilFromDays(long long z, int& year, int& month, int& day)
{
    // The inverse of DaysFromCivil: 0 gives back 1970, 1, 1.
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Removes the era's leap days before dividing by 365, so the last day of a leap year still
    // maps to its own year.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    // mp counts months from March; mp 10 and 11 are January and February, which belong to the next
    // civil year.
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

// A format's pieces: literal text and the placeholders around it.
struct Token {
    bool literal;
    std::wstring text;
};

// Cuts a date format into tokens; empty when it holds something this reader does not show
// (a condition, a colour or a locale of its own, elapsed time, fractions of a second).
std::optional<std::vector<Token>> DateTokens(const std::wstring& section)
{
    std::vector<Token> tokens;
    for (size_t i = 0; i < section.size();) {
        const wchar_t c = section[i];
        // Quoted text is literal; an unclosed quote makes the whole section unreadable.
        if (c == L'"') {
            const size_t end = section.find(L'"', i + 1);
            if (end == std::wstring::npos)
                return std::nullopt;
            tokens.push_back({true, section.substr(i + 1, end - i - 1)});
            i = end + 1;
        } else if (c == L'\\' && i + 1 < section.size()) {
            // A backslash makes the next character literal; a backslash at the very end falls
            // through to the plain-literal branch below.
            tokens.push_back({true, section.substr(i + 1, 1)});
            i += 2;
        } else if (c == L'[') {
            // Any bracket other than a locale tag, such as [h] for elapsed time or [Red], rejects
            // the section.
            const size_t end = section.find(L']', i);
            if (end == std::wstring::npos)
                return std::nullopt;
            // A locale tag ([$-804]) changes nothing here; anything else does.
            if (section.compare(i, 3, L"[$-") != 0)
                return std::nullopt;
            i = end + 1;
        } else if (section.compare(i, 5, L"AM/PM") == 0 || section.compare(i, 5, L"am/pm") == 0) {
            // Stored upper-case so Format finds it by its first letter A, whether it was written
            // AM/PM or am/pm.
            tokens.push_back({false, L"AM/PM"});
            i += 5;
        } else if (std::wcschr(L"yYmMdDhHsS", c) != nullptr) {
            // A run of one letter in either case is one token, lower-cased: YYYY and yyyy both
            // become yyyy, and Hh becomes hh.
            size_t end = i;
            while (end < section.size() && std::towlower(section[end]) == std::towlower(c))
                ++end;
            std::wstring run = section.substr(i, end - i);
            for (auto& letter : run)
                letter = static_cast<wchar_t>(std::towlower(letter));
            tokens.push_back({false, run});
            i = end;
        } else if (c == L'.' && i + 1 < section.size() && section[i + 1] == L'0') {
            // A dot followed by 0 starts fractions of a second.
            return std::nullopt;
        } else if (c == L'_' || c == L'*') {
            // Padding: "_x" leaves the width of x, "*x" repeats x; neither shows here.
            i += 2;
        } else if (c == L'E' || c == L'e' || c == L'0' || c == L'#' || c == L'?' || c == L'@') {
            // These characters belong to number or text formats, not dates.
            return std::nullopt;
        } else {
            // Anything else, such as a slash, dash, colon or space, prints as itself.
            tokens.push_back({true, std::wstring(1, c)});
            ++i;
        }
    }
    // "m" next to an hour or a second is minutes.
    for (size_t i = 0; i < tokens.size(); ++i) {
        // Only m and mm can mean minutes; mmm and longer stay month names.
        if (tokens[i].literal || tokens[i].text[0] != L'm' || tokens[i].text.size() > 2)
            continue;
        auto neighbour = [&](int step) -> wchar_t {
            // Looks past literals to the nearest placeholder on that side, so the colon in h:mm
            // does not hide the h.
            for (int j = static_cast<int>(i) + step; j >= 0 && j < static_cast<int>(tokens.size()); j += step)
                if (!tokens[j].literal)
                    return tokens[j].text[0];
            return 0;
        };
        // Minutes are marked with upper-case M, which no other token uses: in h:mm the mm becomes
        // MM, while in yyyy-mm-dd it stays a month.
        if (neighbour(-1) == L'h' || neighbour(1) == L's')
            tokens[i].text = tokens[i].text.size() == 1 ? L"M" : L"MM";
    }
    return tokens;
}

std::wstring Padded(int value, size_t width)
{
    // Zeros go in front up to the width, and a longer number is kept whole, so 2024 at width 2
    // stays 2024.
    std::wstring text = std::to_wstring(value);
    while (text.size() < width)
        text.insert(0, 1, L'0');
    return text;
}

} // namespace

long long Serial(int year, int month, int day, bool date1904)
{
    const long long civil = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    // In the 1904 system 1904-01-01 is day 0.
    if (date1904)
        return civil - DaysFromCivil(1904, 1, 1);
    // Days since 1899-12-30, the base for dates after February 1900; earlier dates count one
    // day less, since the system's day 60 never was.
    const long long days = civil - DaysFromCivil(1899, 12, 30);
    // Trace: 1900-03-01 is 61 days after 1899-12-30 and stays 61; 1900-02-28 is 60 days after and
    // becomes 59.
    return days < 61 ? days - 1 : days;
}

std::optional<Date> FromSerial(double serial, bool date1904)
{
    // Rejects NaN, infinities and negatives before the casts below.
    if (!std::isfinite(serial) || serial < 0 || serial >= 2958466)
        return std::nullopt;
    long long days = static_cast<long long>(std::floor(serial));
    // The fraction is the time of day, rounded to the nearest second: .5 gives 43200, that is
    // 12:00:00.
    long long seconds = std::llround((serial - static_cast<double>(days)) * 86400.0);
    // Rounding can reach a whole day: a fraction within half a second of 1 gives 86400, which is
    // carried into the next day at 0:00:00.
    if (seconds >= 86400) {
        ++days;
        seconds -= 86400;
    }
    Date date{};
    // Serial 60 has no civil date, so its fields are set directly; 3 is Wednesday in the Sunday-0
    // numbering.
    if (!date1904 && days == 60) {
        // The 1900 system counts a 29 February 1900 that never was.
        date.year = 1900;
        date.month = 2;
        date.day = 29;
        date.weekday = 3;
    } else {
        // Below day 60 the epoch is one day later so that serial 1 lands on 1900-01-01; from 61
        // on, 1899-12-30 makes 61 land on 1900-03-01.
        const long long epoch = date1904 ? DaysFromCivil(1904, 1, 1) : DaysFromCivil(1899, 12, days < 60 ? 31 : 30);
        const long long civil = epoch + days;
        CivilFromDays(civil, date.year, date.month, date.day);
        // Civil day 0, 1970-01-01, is a Thursday: (0 + 11) % 7 = 4. Adding 11 keeps the result
        // non-negative when civil % 7 is negative before 1970.
        date.weekday = static_cast<int>(((civil % 7) + 11) % 7);
    }
    // seconds is below 86400 after the carry above, so hour is 0 to 23.
    date.hour = static_cast<int>(seconds / 3600);
    date.minute = static_cast<int>(seconds / 60 % 60);
    date.second = static_cast<int>(seconds % 60);
    return date;
}

std::wstring ValueText(const Date& date, double serial)
{
    wchar_t buffer[64];
    // Any serial below 1 is shown as a time of day alone.
    const bool timeOnly = serial < 1;
    const bool hasTime = date.hour != 0 || date.minute != 0 || date.second != 0;
    if (timeOnly)
        std::swprintf(buffer, 64, L"%d:%02d:%02d", date.hour, date.minute, date.second);
    else if (hasTime)
        std::swprintf(buffer, 64, L"%d/%d/%d %d:%02d:%02d", date.year, date.month, date.day, date.hour, date.minute,
                      date.second);
    else
        std::swprintf(buffer, 64, L"%d/%d/%d", date.year, date.month, date.day);
    return buffer;
}

std::optional<std::wstring> Format(const std::wstring& section, const Date& date)
{
    static const std::array<const wchar_t*, 12> months = {L"January",   L"February", L"March",    L"April",
                                                          L"May",       L"June",     L"July",     L"August",
                                                          L"September", L"October",  L"November", L"December"};
    static const std::array<const wchar_t*, 7> days = {L"Sunday",   L"Monday", L"Tuesday", L"Wednesday",
                                                       L"Thursday", L"Friday", L"Saturday"};
    const auto tokens = DateTokens(section);
    if (!tokens)
        return std::nullopt;
    // Once any AM/PM marker appears, every hour in the section uses the 12-hour clock, wherever
    // the marker stands.
    bool twelveHour = false;
    for (const Token& token : *tokens)
        twelveHour = twelveHour || (!token.literal && token.text == L"AM/PM");
    std::wstring text;
    for (const Token& token : *tokens) {
        if (token.literal) {
            text += token.text;
            continue;
        }
        const std::wstring& t = token.text;
        const size_t n = t.size();
        switch (t[0]) {
        // yy shows the last two digits (2024 gives 24); three or more y show four digits.
        case L'y': text += n <= 2 ? Padded(date.year % 100, 2) : Padded(date.year, 4); break;
        case L'm':
            // m and mm pad the month to 1 or 2 digits; mmm gives the first three letters of its
            // name, mmmm and longer the whole name.
            if (n <= 2)
                text += Padded(date.month, n);
            else
                text += n == 3 ? std::wstring(months[date.month - 1]).substr(0, 3) : months[date.month - 1];
            break;
        case L'd':
            // Likewise d and dd give the day of the month, and ddd and longer give the weekday
            // from the Date.
            if (n <= 2)
                text += Padded(date.day, n);
            else
                text += n == 3 ? std::wstring(days[date.weekday]).substr(0, 3) : days[date.weekday];
            break;
        case L'h': {
            int hour = date.hour;
            // On the 12-hour clock hour 0 shows as 12 and 13 as 1; the A token tells morning from
            // afternoon.
            if (twelveHour)
                hour = hour % 12 == 0 ? 12 : hour % 12;
            text += Padded(hour, std::min<size_t>(n, 2));
            break;
        }
        // Only m and mm become M, so n is 1 or 2.
        case L'M': text += Padded(date.minute, n); break;
        case L's': text += Padded(date.second, std::min<size_t>(n, 2)); break;
        // Decided from the 24-hour value, so 12:30 is PM.
        case L'A': text += date.hour < 12 ? L"AM" : L"PM"; break;
        default: return std::nullopt;
        }
    }
    return text;
}

} // namespace Spreadsheet::DateText
