// The LibreOffice fixtures (tests/data/spreadsheet, made by make-fixtures.py) read through both
// holders: one table of cells, each with the text by value and the text as displayed.
#include <gtest/gtest.h>

#include <memory>

#include "app/phonebook/spreadsheet/Workbook.h"
#include "tests/phonebook/SpreadsheetTestSupport.h"
#include "tests/util/TempFolder.h"
#include "util/StringOp.h"

namespace {

// One expected cell, with a 1-based row and column. The value text is what ExcelWorkbook reads and
// the displayed text is what WpsWorkbook reads; the two differ for dates, formats and percentages.
struct Expected {
    int row;
    int column;
    const wchar_t* value; // ExcelWorkbook
    const wchar_t* displayed; // WpsWorkbook
};

// The first sheet starts at C3; F4 lies right of the table.
constexpr Expected Cells[] = {
    {1, 1, L"", L""},
    {3, 3, L"kind", L"kind"},
    {4, 4, L"Alice", L"Alice"},
    {4, 6, L"far", L"far"},
    {5, 4, L"张三丰", L"张三丰"},
    {6, 4, L"42", L"42"},
    {7, 4, L"13800138000", L"13800138000"},
    {8, 4, L"3.14", L"3.14"},
    {9, 4, L"2015/3/5", L"2015-03-05"},
    {10, 4, L"TRUE", L"TRUE"},
    {11, 4, L"", L""},
    {12, 4, L"1234.5", L"1234.50"},
    {13, 4, L"1234567", L"1,234,567"},
    {14, 4, L"0.125", L"12.50%"},
    {15, 4, L"007", L"007"},
    {16, 4, L"-2.5", L"-2.5"},
    {17, 4, L"84", L"84"},
    {18, 4, L"#VALUE!", L"#VALUE!"},
    {19, 4, L"2015/3/5", L"2015年3月5日"},
    {20, 4, L"12345.678", L"12345.678"},
};

// The parameter is a fixture file name, so every case runs once for the .xls and once for the
// .xlsx.
class FixtureRead : public testing::TestWithParam<const char*> {};

// Opens the file through one holder type and compares every listed cell. Each compared value is
// taken from the row that ReadRow returns.
template <typename Holder>
void CheckThrough(const std::filesystem::path& file, bool byValue)
{
    Holder holder;
    const Spreadsheet::Application application = holder.CreateApplication();
    ASSERT_TRUE(application);
    const Spreadsheet::Worksheet worksheet = holder.Open(application, Util::Text::StringOp::FromUTF8(file.string()));
    ASSERT_TRUE(worksheet);
    const Spreadsheet::UsedSize size = holder.GetUsedSize(worksheet);
    // The used size counts from A1 to the last used cell, not from the table's corner at C3. Row
    // 20 is the last row, and F4 makes column 6 the last column.
    EXPECT_EQ(size.rows, 20);
    EXPECT_EQ(size.columns, 6);
    const Spreadsheet::Cells cells = holder.GetCells(worksheet);
    for (const Expected& cell : Cells) {
        // Each expected cell reads its whole row again; every row must have exactly the requested
        // six entries.
        const std::vector<std::wstring> row = holder.ReadRow(cells, cell.row, size.columns);
        ASSERT_EQ(row.size(), 6u);
        // Columns are 1-based in the table but the row vector is 0-based.
        EXPECT_EQ(row[static_cast<size_t>(cell.column - 1)], byValue ? cell.value : cell.displayed)
            << "row " << cell.row << " column " << cell.column;
    }
    // Asking for zero columns gives an empty row, not an error.
    EXPECT_TRUE(holder.ReadRow(cells, 3, 0).empty());
}

TEST_P(FixtureRead, ExcelByValue)
{
    CheckThrough<ExcelWorkbook>(SheetTest::Fixture(GetParam()), true);
}

TEST_P(FixtureRead, WpsAsDisplayed)
{
    CheckThrough<WpsWorkbook>(SheetTest::Fixture(GetParam()), false);
}

// The workbook is closed at the end of its scope before the comparison. Anything written on
// reading or on closing would therefore change the bytes or the modification time.
TEST_P(FixtureRead, ReadingLeavesTheFileByteIdentical)
{
    TempFolder folder;
    const auto copy = folder.path() / GetParam();
    std::filesystem::copy_file(SheetTest::Fixture(GetParam()), copy);
    const std::string before = SheetTest::ReadBytes(copy);
    const auto modified = std::filesystem::last_write_time(copy);
    {
        ExcelWorkbook excel;
        const auto worksheet = excel.Open(excel.CreateApplication(), folder.wide(GetParam()));
        const auto size = excel.GetUsedSize(worksheet);
        const auto cells = excel.GetCells(worksheet);
        for (int row = 1; row <= size.rows; ++row)
            excel.ReadRow(cells, row, size.columns);
    }
    EXPECT_EQ(SheetTest::ReadBytes(copy), before);
    EXPECT_EQ(std::filesystem::last_write_time(copy), modified);
}

INSTANTIATE_TEST_SUITE_P(LibreOffice, FixtureRead, testing::Values("cells.xls", "cells.xlsx"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             // substr(6) skips "cells.", so "cells.xls" becomes "Xls" and anything
                             // else becomes "Xlsx".
                             return std::string(info.param).substr(6) == "xls" ? std::string("Xls")
                                                                               : std::string("Xlsx");
                         });

TEST(SpreadsheetSeam, NoApplicationLeavesEveryHandleEmpty)
{
    // SetNoApplication is turned off straight after both applications are made, so the other calls
    // run in the normal mode and still see only empty handles.
    Spreadsheet::Holder::SetNoApplication(true);
    ExcelWorkbook excel;
    WpsWorkbook wps;
    const Spreadsheet::Application excelApplication = excel.CreateApplication();
    const Spreadsheet::Application wpsApplication = wps.CreateApplication();
    Spreadsheet::Holder::SetNoApplication(false);
    EXPECT_FALSE(excelApplication);
    EXPECT_FALSE(wpsApplication);
    const auto worksheet = excel.Open(excelApplication, SheetTest::Fixture("cells.xls").wstring());
    EXPECT_FALSE(worksheet);
    // Every call on an empty handle gives an empty result: a zero size, no cells, an empty row,
    // and false from WriteRow.
    EXPECT_EQ(excel.GetUsedSize(worksheet).rows, 0);
    EXPECT_EQ(excel.GetUsedSize(worksheet).columns, 0);
    const auto cells = excel.GetCells(worksheet);
    EXPECT_FALSE(cells);
    EXPECT_TRUE(excel.ReadRow(cells, 1, 3).empty());
    EXPECT_FALSE(excel.WriteRow(cells, 1, {L"x"}));
    // A handle of one holder means nothing to another.
    EXPECT_FALSE(wps.Open(ExcelWorkbook().CreateApplication(), SheetTest::Fixture("cells.xls").wstring()));
}

} // namespace
