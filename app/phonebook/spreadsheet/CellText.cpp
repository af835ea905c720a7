#include "app/phonebook/spreadsheet/CellText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cwchar>
#include <optional>
#include <string_view>
#include <vector>

#include "app/phonebook/spreadsheet/DateText.h"

namespace Spreadsheet {
namespace {

constexpr int GeneralWidth = 11;
// General shows 0.0001 as it is and 0.00001 as 1E-05.
constexpr int SmallestPlainExponent = -4;
// Whole numbers below this are written with all their digits; from it on they have more
// digits than spreadsheets keep.
constexpr double WholeDigitsLimit = 1e15;
// Spreadsheets show a number on this many significant digits, zeros past them.
constexpr int SignificantDigits = 15;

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

// A finite number other than zero as its first 15 significant digits and the power of ten of
// the first one: 310101195608230976 is "310101195608231" and 17.
struct Significant {
    std::string digits;
    int exponent;
};

Significant SignificantOf(double value)
{
    char buffer[40];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific,
                                       SignificantDigits - 1);
    // "d.dddddddddddddde+XX"
    const std::string_view text(buffer, static_cast<std::size_t>(written.ptr - buffer));
    const std::size_t e = text.find('e');
    Significant number{std::string(1, text[0]).append(text.substr(2, e - 2)), 0};
    const std::string_view exponent = text.substr(text[e + 1] == '+' ? e + 2 : e + 1);
    std::from_chars(exponent.data(), exponent.data() + exponent.size(), number.exponent);
    return number;
}

// By value: whole numbers below 1e15 with all their digits, others on 15 significant digits in
// the shorter of plain and scientific notation (plain on a tie).
std::string ValueNumber(double value)
{
    char buffer[32];
    if (value == 0)
        return "0";
    if (std::trunc(value) == value && std::fabs(value) < WholeDigitsLimit)
        return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(value)).ptr);
    if (!std::isfinite(value))
        return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
    Significant number = SignificantOf(value);
    std::string& digits = number.digits;
    digits.erase(digits.find_last_not_of('0') + 1);
    const int count = static_cast<int>(digits.size());
    const int exponent = number.exponent;
    std::string plain;
    if (exponent >= count - 1)
        plain = digits + std::string(static_cast<std::size_t>(exponent - (count - 1)), '0');
    else if (exponent >= 0)
        plain = digits.substr(0, static_cast<std::size_t>(exponent) + 1) + "." +
            digits.substr(static_cast<std::size_t>(exponent) + 1);
    else
        plain = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    std::string scientific = digits.substr(0, 1) + (count > 1 ? "." + digits.substr(1) : "") + "E" +
        (exponent < 0 ? "-" : "+") + (std::abs(exponent) < 10 ? "0" : "") + std::to_string(std::abs(exponent));
    return (value < 0 ? "-" : "") + (plain.size() <= scientific.size() ? plain : scientific);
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

// |value| with fixed decimals, rounded half away from zero on its 15 significant digits, as
// spreadsheets round (printf would round 12.5 to 12 and 1.005 to 1.00); zeros past the 15th
// digit.
std::string Rounded(double value, int decimals)
{
    std::string whole = "0";
    if (value != 0 && std::isfinite(value)) {
        const Significant number = SignificantOf(value);
        // The digits of |value| times 10^decimals, up to the one that decides the rounding.
        const int kept = number.exponent + 1 + decimals;
        if (kept >= 0) {
            const std::size_t count = static_cast<std::size_t>(kept);
            whole = number.digits.substr(0, count);
            if (count < number.digits.size() && number.digits[count] >= '5') {
                std::size_t i = whole.size();
                while (i > 0 && whole[i - 1] == '9')
                    whole[--i] = '0';
                if (i == 0)
                    whole.insert(0, "1");
                else
                    ++whole[i - 1];
            }
            if (whole.size() < count)
                whole.append(count - whole.size(), '0');
            if (whole.empty())
                whole = "0";
        }
    }
    if (decimals <= 0)
        return whole;
    const std::size_t fraction = static_cast<std::size_t>(decimals);
    if (whole.size() <= fraction)
        whole.insert(0, fraction + 1 - whole.size(), '0');
    return whole.substr(0, whole.size() - fraction) + "." + whole.substr(whole.size() - fraction);
}

// General in a column of standard width: at most 11 characters, scientific when the digits do
// not fit.
std::string GeneralNumber(double value)
{
    if (value == 0 || !std::isfinite(value))
        return ValueNumber(value);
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
    const std::string text(
        buffer, std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, digits).ptr);
    const size_t e = text.find('e');
    return SpreadsheetExponent(TrimFraction(text.substr(0, e)) + text.substr(e));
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
    if (code.size() == 1 && code[0] == L'@')
        return true;
    // "General" in any letter case; asked for every number cell, so without the locale.
    static constexpr std::wstring_view general = L"general";
    return code.size() == general.size() &&
        std::equal(code.begin(), code.end(), general.begin(), [](wchar_t c, wchar_t lower) {
               return (c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c) == lower;
           });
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
        if (const auto date = DateText::FromSerial(cell.number, sheet.date1904))
            return DateText::ValueText(*date, cell.number);
    }
    return Widen(ValueNumber(cell.number));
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
        if (const auto date = DateText::FromSerial(cell.number, sheet.date1904))
            if (const auto text = DateText::Format(section, *date))
                return *text;
        return ValueText(cell, sheet);
    }
    if (const auto text = FormatPlainNumber(section, cell.number))
        return *text;
    return ValueText(cell, sheet);
}

} // namespace Spreadsheet
