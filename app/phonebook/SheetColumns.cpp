/*
 * Gives SheetColumns::Reader its cell cleanup, its digit check and the problem texts it shows the
 * user while reading rows.
 */
#include "app/phonebook/SheetColumns.h"

#include <boost/regex.hpp>

#include "app/phonebook/PhonebookTexts.h"
#include "util/StringOp.h"

namespace SheetColumns {

std::wstring TrimCell(const std::wstring& text)
{
    // Only U+00A0 is stripped, so ordinary spaces or tabs around a number stay in the text and
    // then fail the digit check.
    return Util::Text::StringOp::Trim(text, L"\u00A0");
}

bool IsNumber(const std::wstring& text)
{
    static const boost::wregex digits(L"[0-9]+");
    // regex_match must match the whole text and the pattern needs at least one digit, so an empty
    // cell fails: a blank checked number column still gives a problem.
    return boost::regex_match(text, digits);
}

std::wstring InvalidNumber(int row, int column, const std::wstring& header, const std::wstring& text)
{
    using namespace PhonebookText;
    const auto decimal = [](int value) { return Util::Text::StringOp::FromInt(value, 0, 0); };
    return kCheckRow + decimal(row) + kCheckColumn + decimal(column) + kCheckField + header + kCheckValue + text +
        kCheckInvalid;
}

std::wstring NoNumberColumn(const std::vector<std::wstring>& columns)
{
    std::wstring names;
    for (const std::wstring& column : columns)
        names += (names.empty() ? L"" : PhonebookText::kNoNumberColumnSeparator) + column;
    return PhonebookText::kNoNumberColumnFrom + names + PhonebookText::kNoNumberColumnEnd;
}

} // namespace SheetColumns
