/*
 * Checks that spreadsheet cells turn into text in two ways: ValueText gives the cell's value, and
 * DisplayedText gives what its number format shows. The cases cover the General digit limits, the
 * 15-significant-digit cut-off, number, percent, date and time formats, booleans and errors. The
 * file also checks which built-in format ids count as dates and the 1904 date system. Last, it
 * checks SheetData's storage of cells by position: Set, Find, Erase, the counts and the used size.
 */
#include "app/phonebook/spreadsheet/CellText.h"

#include <gtest/gtest.h>

namespace {

using Spreadsheet::Cell;
using Spreadsheet::SheetData;

// One table row: the cell's kind and number, its format text (nullptr leaves the cell on its
// default), and the expected value text and displayed text.
struct Case {
    Cell::Kind kind;
    double number;
    const wchar_t* format; // nullptr: General
    const wchar_t* value;
    const wchar_t* displayed;
};

// The cell refers to its format by position, so the format is appended to the sheet and the cell
// takes the last index, size minus one.
Cell MakeCell(const Case& c, SheetData& sheet)
{
    Cell cell;
    cell.kind = c.kind;
    cell.number = c.number;
    // Error cells carry fixed text because the table has no text column.
    if (c.kind == Cell::Kind::Error)
        cell.text = L"#DIV/0!";
    if (c.format != nullptr) {
        sheet.formats.push_back(c.format);
        cell.format = static_cast<int>(sheet.formats.size()) - 1;
    }
    return cell;
}

TEST(CellText, ByValueAndAsDisplayed)
{
    constexpr auto N = Cell::Kind::Number;
    const Case cases[] = {
        {N, 13800138000.0, nullptr, L"13800138000", L"13800138000"},
        {N, 138001380001.0, nullptr, L"138001380001", L"1.38001E+11"},
        {N, 42, nullptr, L"42", L"42"},
        {N, -0.0, nullptr, L"0", L"0"},
        {N, 3.14, nullptr, L"3.14", L"3.14"},
        {N, 0.1 + 0.2, nullptr, L"0.3", L"0.3"},
        {N, 1.0 / 3.0, nullptr, L"0.333333333333333", L"0.333333333"},
        {N, 100000000000000, nullptr, L"100000000000000", L"1E+14"},
        {N, 999999999999999, nullptr, L"999999999999999", L"1E+15"},
        {N, 3.14159265358979, nullptr, L"3.14159265358979", L"3.141592654"},
        {N, -2.5, nullptr, L"-2.5", L"-2.5"},
        {N, 1e20, nullptr, L"1E+20", L"1E+20"},
        {N, 1.5e-7, nullptr, L"1.5E-07", L"1.5E-07"},
        // Past 15 significant digits spreadsheets show zeros, not the binary number's digits.
        {N, 310101195608230976.0, nullptr, L"310101195608231000", L"3.10101E+17"},
        {N, -310101195608230976.0, nullptr, L"-310101195608231000", L"-3.101E+17"},
        {N, 310101195608230976.0, L"0", L"310101195608231000", L"310101195608231000"},
        {N, 310101195608230976.0, L"#,##0", L"310101195608231000", L"310,101,195,608,231,000"},
        {N, 310101195608230976.0, L"@", L"310101195608231000", L"3.10101E+17"},
        {N, 12345678901234567.0, L"0.00", L"12345678901234600", L"12345678901234600.00"},
        {N, 9007199254740993.0, nullptr, L"9007199254740990", L"9.0072E+15"},
        {N, 1e15, nullptr, L"1E+15", L"1E+15"},
        {N, 1234567890.123456789, nullptr, L"1234567890.12346", L"1234567890"},
        {N, 0.000123456789012345678, nullptr, L"0.000123456789012346", L"0.000123457"},
        {N, 1.23456789012345678e23, nullptr, L"1.23456789012346E+23", L"1.23457E+23"},
        {N, 1.005, L"0.00", L"1.005", L"1.01"},
        {N, 0.5, L"0", L"0.5", L"1"},
        {N, 0.04, L"0", L"0.04", L"0"},
        {N, 99.995, L"0.00", L"99.995", L"100.00"},
        {N, 1234.5, L"0.00", L"1234.5", L"1234.50"},
        {N, 1234567, L"#,##0", L"1234567", L"1,234,567"},
        {N, -1234.567, L"#,##0.00", L"-1234.567", L"-1,234.57"},
        {N, 7, L"000", L"7", L"007"},
        {N, 0.125, L"0%", L"0.125", L"13%"},
        {N, 0.125, L"0.00%", L"0.125", L"12.50%"},
        {N, 42, L"@", L"42", L"42"},
        {N, 42068, L"yyyy\\-mm\\-dd", L"2015/3/5", L"2015-03-05"},
        {N, 42068, L"yyyy\\年m\\月d\\日", L"2015/3/5", L"2015年3月5日"},
        {N, 42068, L"yyyy\"年\"m\"月\"d\"日\"", L"2015/3/5", L"2015年3月5日"},
        {N, 42068, L"[$-804]yyyy/m/d", L"2015/3/5", L"2015/3/5"},
        {N, 42068, L"mmm d, yyyy", L"2015/3/5", L"Mar 5, 2015"},
        {N, 42068.75, L"yyyy/m/d h:mm", L"2015/3/5 18:00:00", L"2015/3/5 18:00"},
        {N, 0.75, L"h:mm:ss", L"18:00:00", L"18:00:00"},
        {N, 0.75, L"h:mm AM/PM", L"18:00:00", L"6:00 PM"},
        {N, 60, L"yyyy-mm-dd", L"1900/2/29", L"1900-02-29"},
        {N, 61, L"yyyy-mm-dd", L"1900/3/1", L"1900-03-01"},
        {N, -1, L"yyyy-mm-dd", L"-1", L"-1"},
        {N, 12345.678, L"0.00E+00", L"12345.678", L"12345.678"},
        {N, 0.5, L"# ?/?", L"0.5", L"0.5"},
        {N, -5, L"#,##0;(#,##0)", L"-5", L"-5"},
        {N, 5, L"#,##0;(#,##0)", L"5", L"5"},
        {N, 5, L"[Red]0.00", L"5", L"5"},
        {Cell::Kind::Boolean, 1, nullptr, L"TRUE", L"TRUE"},
        {Cell::Kind::Boolean, 0, nullptr, L"FALSE", L"FALSE"},
        {Cell::Kind::Error, 0, nullptr, L"#DIV/0!", L"#DIV/0!"},
    };
    // Each case gets a fresh sheet, so formats from earlier cases never pile up and move the index
    // MakeCell assigns.
    for (const Case& c : cases) {
        SheetData sheet;
        const Cell cell = MakeCell(c, sheet);
        // Names the failing case by its number and format, because the loop alone would not say
        // which row failed.
        SCOPED_TRACE(testing::Message() << c.number << " in " << (c.format ? c.format : L"General"));
        EXPECT_EQ(Spreadsheet::ValueText(cell, sheet), c.value);
        EXPECT_EQ(Spreadsheet::DisplayedText(cell, sheet), c.displayed);
    }
}

TEST(CellText, BuiltInDateFormatsAndThe1904System)
{
    for (const int id : {14, 15, 16, 17, 18, 19, 20, 21, 22, 27, 31, 57, 58})
        EXPECT_TRUE(Spreadsheet::IsDateFormat(Spreadsheet::BuiltInFormat(id))) << id;
    for (const int id : {0, 1, 2, 3, 4, 9, 10, 11, 12, 37, 49})
        EXPECT_FALSE(Spreadsheet::IsDateFormat(Spreadsheet::BuiltInFormat(id))) << id;
    // Quoted text is literal, so the letters of "Day" must not make the format a date.
    EXPECT_FALSE(Spreadsheet::IsDateFormat(L"\"Day\" 0"));
    // An elapsed-hours bracket still counts as a date-time format.
    EXPECT_TRUE(Spreadsheet::IsDateFormat(L"[h]:mm:ss"));

    SheetData sheet;
    sheet.date1904 = true;
    sheet.formats.push_back(Spreadsheet::BuiltInFormat(14));
    Cell cell;
    cell.kind = Cell::Kind::Number;
    cell.number = 1;
    // Selects the built-in date format pushed just above.
    cell.format = 1;
    // In the 1904 system serial 1 is 2 January 1904, where the 1900 system would give 1900/1/1.
    EXPECT_EQ(Spreadsheet::ValueText(cell, sheet), L"1904/1/2");
    EXPECT_EQ(Spreadsheet::DisplayedText(cell, sheet), L"1904/1/2");
}

TEST(SheetData, CellsInAnyOrderAndTheUsedSize)
{
    SheetData sheet;
    // Rows and columns count from 1, so an empty sheet reports 0 as its last row.
    EXPECT_EQ(sheet.LastRow(), 0);
    EXPECT_EQ(sheet.Find(1, 1), nullptr);
    const auto text = [](const wchar_t* value) {
        Cell cell;
        cell.kind = Cell::Kind::Text;
        cell.text = value;
        return cell;
    };
    sheet.Set(5, 3, text(L"e3"));
    sheet.Set(2, 7, text(L"b7"));
    sheet.Set(5, 1, text(L"e1"));
    // A second Set at 5,3 replaces the cell rather than adding one, so Count stays at 4.
    sheet.Set(5, 3, text(L"E3"));
    sheet.Set(1048576, 2, text(L"last"));
    EXPECT_EQ(sheet.Count(), 4u);
    // Each character of the text cells counts: "E3", "b7", "e1" and "last" give 2+2+2+4 = 10.
    EXPECT_EQ(sheet.TextCharacters(), 10u);
    EXPECT_EQ(sheet.LastRow(), 1048576);
    EXPECT_EQ(sheet.LastColumn(), 7);
    ASSERT_NE(sheet.Find(5, 3), nullptr);
    EXPECT_EQ(sheet.Find(5, 3)->text, L"E3");
    EXPECT_EQ(sheet.Find(5, 1)->text, L"e1");
    EXPECT_EQ(sheet.Find(5, 2), nullptr);
    EXPECT_EQ(sheet.Find(3, 7), nullptr);
    // Row 0 and the row past 1048576 lie outside the sheet and find nothing.
    EXPECT_EQ(sheet.Find(0, 1), nullptr);
    EXPECT_EQ(sheet.Find(1048577, 2), nullptr);

    // The copy keeps its own cells: the erases below leave its Count at 4.
    const SheetData copy = sheet;
    EXPECT_EQ(copy.Find(1048576, 2)->text, L"last");

    sheet.Erase(1048576, 2);
    // Erasing an empty position changes nothing.
    sheet.Erase(4, 4);
    // Removing the only cell of row 1048576 makes LastRow fall back to the next occupied row, 5.
    EXPECT_EQ(sheet.LastRow(), 5);
    sheet.Erase(2, 7);
    // Removing b7 leaves LastRow at 5 but drops LastColumn from 7 to 3.
    EXPECT_EQ(sheet.LastRow(), 5);
    EXPECT_EQ(sheet.LastColumn(), 3);
    EXPECT_EQ(sheet.Count(), 2u);
    EXPECT_EQ(sheet.TextCharacters(), 4u);
    sheet.Erase(5, 1);
    sheet.Erase(5, 3);
    // Once every cell is gone, both extents return to 0.
    EXPECT_EQ(sheet.LastRow(), 0);
    EXPECT_EQ(sheet.LastColumn(), 0);
    // The sheet can be filled again after being emptied.
    sheet.Set(3, 2, text(L"again"));
    EXPECT_EQ(sheet.Find(3, 2)->text, L"again");
    EXPECT_EQ(sheet.LastRow(), 3);
    EXPECT_EQ(copy.Count(), 4u);
}

} // namespace
