#include "app/phonebook/spreadsheet/CellText.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cwctype>
#include <optional>
#include <vector>

namespace Spreadsheet {
namespace {

constexpr int GeneralWidth = 11;
// General shows 0.0001 as it is and 0.00001 as 1E-05.
constexpr int SmallestPlainExponent = -4;
// Whole numbers below this are written with all their digits; from it on a double no longer
// holds every whole number near it, so the shortest round-trip form is used.
constexpr double WholeDigitsLimit = 1e15;

std::wstring Widen(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

// "1e+20" -> "1E+20", "1.5e-07" -> "1.5E-07": the exponent as spreadsheets write it.
std::string SpreadsheetExponent(std::string text)
{
    const size_t e = text.find('e');
    if (e == std::string::npos)
        return text;
    std::string mantissa = text.substr(0, e);
    const char sign = text[e + 1] == '-' ? '-' : '+';
    size_t digits = e + 1;
    if (text[digits] == '+' || text[digits] == '-')
        ++digits;
    std::string exponent = text.substr(digits);
    while (exponent.size() > 2 && exponent.front() == '0')
        exponent.erase(0, 1);
    if (exponent.size() < 2)
        exponent.insert(0, "0");
    return mantissa + "E" + sign + exponent;
}

std::string ShortestNumber(double value)
{
    if (value == 0)
        return "0";
    if (std::trunc(value) == value && std::fabs(value) < WholeDigitsLimit) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.0f", value);
        return buffer;
    }
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return SpreadsheetExponent(std::string(buffer, result.ptr));
}

std::string TrimFraction(std::string text)
{
    if (text.find('.') == std::string::npos)
        return text;
    while (!text.empty() && text.back() == '0')
        text.pop_back();
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    return text;
}

// Fixed decimals rounded half away from zero on the number's 15 significant digits, as
// spreadsheets round (printf would round 12.5 to 12 and 1.005 to 1.00).
std::string Rounded(double value, int decimals)
{
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    const double scaled = std::round(std::strtod(buffer, nullptr) * std::pow(10.0, decimals));
    if (!std::isfinite(scaled) || scaled >= 1e17) {
        std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
        return buffer;
    }
    std::snprintf(buffer, sizeof buffer, "%.0f", scaled);
    std::string digits = buffer;
    if (decimals == 0)
        return digits;
    while (static_cast<int>(digits.size()) <= decimals)
        digits.insert(0, "0");
    return digits.substr(0, digits.size() - static_cast<size_t>(decimals)) + "." +
        digits.substr(digits.size() - static_cast<size_t>(decimals));
}

// General in a column of standard width: at most 11 characters, scientific when the digits do
// not fit.
std::string GeneralNumber(double value)
{
    if (value == 0 || !std::isfinite(value))
        return ShortestNumber(value);
    const int sign = value < 0 ? 1 : 0;
    const int exponent = static_cast<int>(std::floor(std::log10(std::fabs(value))));
    if (exponent < GeneralWidth - sign && exponent >= SmallestPlainExponent) {
        const int whole = exponent >= 0 ? exponent + 1 : 1;
        const int decimals = std::max(0, GeneralWidth - sign - whole - 1);
        std::string text = TrimFraction(Rounded(std::fabs(value), decimals));
        if (value < 0 && text != "0")
            text.insert(0, "-");
        if (static_cast<int>(text.size()) <= GeneralWidth)
            return text;
    }
    // "d.ddddE+xx": what is left of the width after the sign, one digit, point and exponent.
    const int digits = std::max(0, GeneralWidth - sign - 2 - 4 - (std::abs(exponent) >= 100 ? 1 : 0));
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*e", digits, value);
    std::string text = buffer;
    const size_t e = text.find('e');
    return SpreadsheetExponent(TrimFraction(text.substr(0, e)) + text.substr(e));
}

struct Date {
    int year, month, day, hour, minute, second;
    int weekday; // 0 Sunday
};

// Days from 1970-01-01 to a civil date and back (proleptic Gregorian).
long long DaysFromCivil(long long y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

void CivilFromDays(long long z, int& year, int& month, int& day)
{
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

// A serial day number as a date; empty outside the range spreadsheets show (years 1900 to 9999).
std::optional<Date> SerialDate(double serial, bool date1904)
{
    if (!std::isfinite(serial) || serial < 0 || serial >= 2958466)
        return std::nullopt;
    long long days = static_cast<long long>(std::floor(serial));
    long long seconds = std::llround((serial - static_cast<double>(days)) * 86400.0);
    if (seconds >= 86400) {
        ++days;
        seconds -= 86400;
    }
    Date date{};
    if (!date1904 && days == 60) {
        // The 1900 system counts a 29 February 1900 that never was.
        date.year = 1900;
        date.month = 2;
        date.day = 29;
        date.weekday = 3;
    } else {
        const long long epoch = date1904 ? DaysFromCivil(1904, 1, 1) : DaysFromCivil(1899, 12, days < 60 ? 31 : 30);
        const long long civil = epoch + days;
        CivilFromDays(civil, date.year, date.month, date.day);
        date.weekday = static_cast<int>(((civil % 7) + 11) % 7);
    }
    date.hour = static_cast<int>(seconds / 3600);
    date.minute = static_cast<int>(seconds / 60 % 60);
    date.second = static_cast<int>(seconds % 60);
    return date;
}

std::wstring DateValueText(const Date& date, double serial)
{
    wchar_t buffer[64];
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

// The sections of a format code split at ";" outside quotes, brackets and escapes.
std::vector<std::wstring> Sections(const std::wstring& code)
{
    std::vector<std::wstring> sections(1);
    bool quoted = false;
    bool bracket = false;
    for (size_t i = 0; i < code.size(); ++i) {
        const wchar_t c = code[i];
        if (c == L'\\' && !quoted && i + 1 < code.size()) {
            sections.back() += code.substr(i, 2);
            ++i;
            continue;
        }
        if (c == L'"' && !bracket)
            quoted = !quoted;
        else if (c == L'[' && !quoted)
            bracket = true;
        else if (c == L']' && !quoted)
            bracket = false;
        else if (c == L';' && !quoted && !bracket) {
            sections.emplace_back();
            continue;
        }
        sections.back() += c;
    }
    return sections;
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
        if (c == L'"') {
            const size_t end = section.find(L'"', i + 1);
            if (end == std::wstring::npos)
                return std::nullopt;
            tokens.push_back({true, section.substr(i + 1, end - i - 1)});
            i = end + 1;
        } else if (c == L'\\' && i + 1 < section.size()) {
            tokens.push_back({true, section.substr(i + 1, 1)});
            i += 2;
        } else if (c == L'[') {
            const size_t end = section.find(L']', i);
            if (end == std::wstring::npos)
                return std::nullopt;
            // A locale tag ([$-804]) changes nothing here; anything else does.
            if (section.compare(i, 3, L"[$-") != 0)
                return std::nullopt;
            i = end + 1;
        } else if (section.compare(i, 5, L"AM/PM") == 0 || section.compare(i, 5, L"am/pm") == 0) {
            tokens.push_back({false, L"AM/PM"});
            i += 5;
        } else if (std::wcschr(L"yYmMdDhHsS", c) != nullptr) {
            size_t end = i;
            while (end < section.size() && std::towlower(section[end]) == std::towlower(c))
                ++end;
            std::wstring run = section.substr(i, end - i);
            for (auto& letter : run)
                letter = static_cast<wchar_t>(std::towlower(letter));
            tokens.push_back({false, run});
            i = end;
        } else if (c == L'.' && i + 1 < section.size() && section[i + 1] == L'0') {
            return std::nullopt;
        } else if (c == L'_' || c == L'*') {
            // Padding: "_x" leaves the width of x, "*x" repeats x; neither shows here.
            i += 2;
        } else if (c == L'E' || c == L'e' || c == L'0' || c == L'#' || c == L'?' || c == L'@') {
            return std::nullopt;
        } else {
            tokens.push_back({true, std::wstring(1, c)});
            ++i;
        }
    }
    // "m" next to an hour or a second is minutes.
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].literal || tokens[i].text[0] != L'm' || tokens[i].text.size() > 2)
            continue;
        auto neighbour = [&](int step) -> wchar_t {
            for (int j = static_cast<int>(i) + step; j >= 0 && j < static_cast<int>(tokens.size()); j += step)
                if (!tokens[j].literal)
                    return tokens[j].text[0];
            return 0;
        };
        if (neighbour(-1) == L'h' || neighbour(1) == L's')
            tokens[i].text = tokens[i].text.size() == 1 ? L"M" : L"MM";
    }
    return tokens;
}

std::wstring Padded(int value, size_t width)
{
    std::wstring text = std::to_wstring(value);
    while (text.size() < width)
        text.insert(0, 1, L'0');
    return text;
}

std::optional<std::wstring> FormatDate(const std::wstring& section, const Date& date)
{
    static const std::array<const wchar_t*, 12> months = {L"January",   L"February", L"March",    L"April",
                                                          L"May",       L"June",     L"July",     L"August",
                                                          L"September", L"October",  L"November", L"December"};
    static const std::array<const wchar_t*, 7> days = {L"Sunday",   L"Monday", L"Tuesday", L"Wednesday",
                                                       L"Thursday", L"Friday", L"Saturday"};
    const auto tokens = DateTokens(section);
    if (!tokens)
        return std::nullopt;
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
        case L'y': text += n <= 2 ? Padded(date.year % 100, 2) : Padded(date.year, 4); break;
        case L'm':
            if (n <= 2)
                text += Padded(date.month, n);
            else
                text += n == 3 ? std::wstring(months[date.month - 1]).substr(0, 3) : months[date.month - 1];
            break;
        case L'd':
            if (n <= 2)
                text += Padded(date.day, n);
            else
                text += n == 3 ? std::wstring(days[date.weekday]).substr(0, 3) : days[date.weekday];
            break;
        case L'h': {
            int hour = date.hour;
            if (twelveHour)
                hour = hour % 12 == 0 ? 12 : hour % 12;
            text += Padded(hour, std::min<size_t>(n, 2));
            break;
        }
        case L'M': text += Padded(date.minute, n); break;
        case L's': text += Padded(date.second, std::min<size_t>(n, 2)); break;
        case L'A': text += date.hour < 12 ? L"AM" : L"PM"; break;
        default: return std::nullopt;
        }
    }
    return text;
}

std::string Grouped(const std::string& digits)
{
    std::string text;
    const size_t first = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
    text = digits.substr(0, first);
    for (size_t i = first; i < digits.size(); i += 3)
        text += "," + digits.substr(i, 3);
    return text;
}

// A plain number format: integer placeholders with an optional thousands comma, an optional
// fixed count of decimals, an optional percent sign. Empty for anything else.
std::optional<std::wstring> FormatPlainNumber(const std::wstring& section, double value)
{
    size_t i = 0;
    int integerZeros = 0;
    bool grouping = false;
    bool digitsSeen = false;
    for (; i < section.size() && std::wcschr(L"#0,", section[i]) != nullptr; ++i) {
        if (section[i] == L',')
            grouping = digitsSeen;
        else {
            digitsSeen = true;
            integerZeros += section[i] == L'0';
        }
    }
    if (!digitsSeen || section[i - 1] == L',')
        return std::nullopt;
    int decimals = 0;
    if (i < section.size() && section[i] == L'.') {
        for (++i; i < section.size() && section[i] == L'0'; ++i)
            ++decimals;
    }
    bool percent = false;
    if (i < section.size() && section[i] == L'%') {
        percent = true;
        ++i;
    }
    if (i != section.size())
        return std::nullopt;
    if (percent)
        value *= 100;
    std::string number = Rounded(std::fabs(value), decimals);
    const size_t point = number.find('.');
    std::string whole = number.substr(0, point);
    const std::string fraction = point == std::string::npos ? std::string() : number.substr(point);
    if (whole == "0" && integerZeros == 0)
        whole.clear();
    while (static_cast<int>(whole.size()) < integerZeros)
        whole.insert(0, "0");
    if (grouping)
        whole = Grouped(whole);
    std::string text = whole + fraction + (percent ? "%" : "");
    const bool negative = value < 0 && text.find_first_not_of("0.,%") != std::string::npos;
    return Widen((negative ? "-" : "") + text);
}

const std::wstring& FormatOf(const Cell& cell, const SheetData& sheet)
{
    static const std::wstring general = L"General";
    if (cell.format <= 0 || cell.format >= static_cast<int>(sheet.formats.size()))
        return general;
    return sheet.formats[static_cast<size_t>(cell.format)];
}

bool IsGeneral(const std::wstring& code)
{
    if (code == L"@")
        return true;
    if (code.size() != 7)
        return false;
    std::wstring lower = code;
    for (auto& c : lower)
        c = static_cast<wchar_t>(std::towlower(c));
    return lower == L"general";
}

} // namespace

std::wstring BuiltInFormat(int id)
{
    switch (id) {
    case 0: return L"General";
    case 1: return L"0";
    case 2: return L"0.00";
    case 3: return L"#,##0";
    case 4: return L"#,##0.00";
    case 9: return L"0%";
    case 10: return L"0.00%";
    case 11: return L"0.00E+00";
    case 12: return L"# ?/?";
    case 13:
        return L"# ?"
               L"?/?"
               L"?";
    // The short date of a Chinese locale.
    case 14: return L"yyyy/m/d";
    case 15: return L"d-mmm-yy";
    case 16: return L"d-mmm";
    case 17: return L"mmm-yy";
    case 18: return L"h:mm AM/PM";
    case 19: return L"h:mm:ss AM/PM";
    case 20: return L"h:mm";
    case 21: return L"h:mm:ss";
    case 22: return L"yyyy/m/d h:mm";
    case 27:
    case 36:
    case 50:
    case 57: return L"yyyy\"年\"m\"月\"";
    case 28:
    case 29:
    case 54:
    case 58: return L"m\"月\"d\"日\"";
    case 30: return L"m-d-yy";
    case 31:
    case 55:
    case 56: return L"yyyy\"年\"m\"月\"d\"日\"";
    case 32: return L"h\"时\"mm\"分\"";
    case 33: return L"h\"时\"mm\"分\"ss\"秒\"";
    case 37: return L"#,##0 ;(#,##0)";
    case 38: return L"#,##0 ;[Red](#,##0)";
    case 39: return L"#,##0.00;(#,##0.00)";
    case 40: return L"#,##0.00;[Red](#,##0.00)";
    case 45: return L"mm:ss";
    case 46: return L"[h]:mm:ss";
    case 47: return L"mm:ss.0";
    case 48: return L"##0.0E+0";
    case 49: return L"@";
    default: return {};
    }
}

double DateSerial(int year, int month, int day, double secondsOfDay)
{
    // Days since 1899-12-30, the base for dates after February 1900; earlier dates count one
    // day less, since the system's day 60 never was.
    const long long days =
        DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - DaysFromCivil(1899, 12, 30);
    return static_cast<double>(days < 61 ? days - 1 : days) + secondsOfDay / 86400.0;
}

bool IsDateFormat(const std::wstring& code)
{
    if (IsGeneral(code))
        return false;
    bool quoted = false;
    for (size_t i = 0; i < code.size(); ++i) {
        const wchar_t c = code[i];
        if (c == L'"') {
            quoted = !quoted;
        } else if (quoted) {
            continue;
        } else if (c == L'\\' || c == L'_' || c == L'*') {
            ++i;
        } else if (c == L'[') {
            const size_t end = code.find(L']', i);
            if (end == std::wstring::npos)
                return false;
            // Elapsed time ([h], [mm], [ss]) is a time; colours, conditions and locales are not.
            const std::wstring inside = code.substr(i + 1, end - i - 1);
            if (!inside.empty() && inside.find_first_not_of(L"hHmMsS") == std::wstring::npos)
                return true;
            i = end;
        } else if (std::wcschr(L"yYmMdDhHsS", c) != nullptr) {
            return true;
        }
    }
    return false;
}

std::wstring ValueText(const Cell& cell, const SheetData& sheet)
{
    switch (cell.kind) {
    case Cell::Kind::Empty: return {};
    case Cell::Kind::Text:
    case Cell::Kind::Error: return cell.text;
    case Cell::Kind::Boolean: return cell.number != 0 ? L"TRUE" : L"FALSE";
    case Cell::Kind::Number: break;
    }
    if (IsDateFormat(FormatOf(cell, sheet))) {
        if (const auto date = SerialDate(cell.number, sheet.date1904))
            return DateValueText(*date, cell.number);
    }
    return Widen(ShortestNumber(cell.number));
}

std::wstring DisplayedText(const Cell& cell, const SheetData& sheet)
{
    if (cell.kind != Cell::Kind::Number)
        return ValueText(cell, sheet);
    const std::wstring& code = FormatOf(cell, sheet);
    if (IsGeneral(code))
        return Widen(GeneralNumber(cell.number));
    const std::vector<std::wstring> sections = Sections(code);
    // A second section has a sign of its own for negative numbers, a third one for zero: only
    // the one-section form and the positive branch are shown here.
    if (sections.size() > 1 && cell.number <= 0)
        return ValueText(cell, sheet);
    const std::wstring& section = sections.front();
    if (IsDateFormat(section)) {
        if (const auto date = SerialDate(cell.number, sheet.date1904))
            if (const auto text = FormatDate(section, *date))
                return *text;
        return ValueText(cell, sheet);
    }
    if (const auto text = FormatPlainNumber(section, cell.number))
        return *text;
    return ValueText(cell, sheet);
}

} // namespace Spreadsheet
