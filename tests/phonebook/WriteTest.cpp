// Writing through the holders: sheets made from the templates, read back by the engine and by
// an independent reader (python3-xlrd), and the rules that keep other files safe.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <sys/stat.h>

#include "TestPaths.h"
#include "app/phonebook/SheetLayout.h"
#include "app/phonebook/spreadsheet/Workbook.h"
#include "tests/phonebook/SpreadsheetTestSupport.h"
#include "tests/util/TempFolder.h"
#include "util/StringOp.h"

namespace {

using Util::Text::StringOp::FromUTF8;
using Util::Text::StringOp::ToUTF8;

// The same function gives both the written and the expected rows, so any row can be rebuilt from
// its index alone. Row i goes to sheet row i + 2, below the template's header.
std::vector<std::wstring> ContactRow(int i)
{
    // Names in CJK, a short name left empty every tenth row, numbers that must stay text.
    return {L"联系人" + std::to_wstring(i), i % 10 == 0 ? L"" : L"lxr" + std::to_wstring(i),
            L"0" + std::to_wstring(13800000000LL + i), std::to_wstring(i % 7)};
}

// Passes only if action throws a Spreadsheet::Error with the given problem. Returning normally is
// a failure, and an exception of any other type propagates out of the test.
void ExpectProblem(Spreadsheet::Problem problem, const std::function<void()>& action)
{
    try {
        action();
        ADD_FAILURE() << "no error was raised";
    } catch (const Spreadsheet::Error& error) {
        EXPECT_EQ(error.GetProblem(), problem) << error.what();
    }
}

// Each test starts from a fresh copy of the contact template in its own temporary folder.
class TemplateSheet : public testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running against a sheet that was never
        // copied.
        ASSERT_TRUE(Spreadsheet::CopyTemplate(SheetTest::Template("txl.template").wstring(), folder.wide(Name)));
    }

    // Shaped like the names SheetNames produces: prefix, then the time to the millisecond, then
    // .xls.
    static constexpr const char* Name = "通讯录2015-03-05 14_07_09.123.xls";
    TempFolder folder;
};

// Writes through one holder, then reads back with both holders and with xlrd. The used size must
// be 10001 rows by 4 columns: the header plus one row per contact.
TEST_F(TemplateSheet, TenThousandRowsReadBackByBothHoldersAndByXlrd)
{
    constexpr int Rows = 10000;
    {
        ExcelWorkbook excel;
        const auto worksheet = excel.Open(excel.CreateApplication(), folder.wide(Name));
        ASSERT_TRUE(worksheet);
        const auto cells = excel.GetCells(worksheet);
        for (int i = 0; i < Rows; ++i)
            ASSERT_TRUE(excel.WriteRow(cells, i + 2, ContactRow(i)));
        // Close saves explicitly, before the readers below open the same path.
        excel.Close();
    }
    const std::vector<std::wstring> header(SheetLayout::ContactHeaders.begin(), SheetLayout::ContactHeaders.end());
    // Takes the base Spreadsheet::Holder, so the same checks run against both holder types.
    auto check = [&](Spreadsheet::Holder& holder) {
        const auto worksheet = holder.Open(holder.CreateApplication(), folder.wide(Name));
        const auto size = holder.GetUsedSize(worksheet);
        ASSERT_EQ(size.rows, Rows + 1);
        ASSERT_EQ(size.columns, 4);
        const auto cells = holder.GetCells(worksheet);
        EXPECT_EQ(holder.ReadRow(cells, 1, 4), header);
        for (int i = 0; i < Rows; ++i)
            ASSERT_EQ(holder.ReadRow(cells, i + 2, 4), ContactRow(i)) << "row " << i + 2;
    };
    ExcelWorkbook excel;
    check(excel);
    WpsWorkbook wps;
    check(wps);

    const auto xlrd = SheetTest::ReadWithXlrd(folder.path() / Name);
    // The count starts at the header's cells and grows by one for each non-empty value written.
    // The final size check therefore catches any stray cell that xlrd reports.
    std::size_t expected = header.size();
    for (std::size_t c = 0; c < header.size(); ++c)
        EXPECT_EQ(xlrd.at({1, static_cast<int>(c) + 1}), ToUTF8(header[c]));
    for (int i = 0; i < Rows; ++i) {
        const auto row = ContactRow(i);
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (row[c].empty())
                continue;
            ++expected;
            const auto found = xlrd.find({i + 2, static_cast<int>(c) + 1});
            ASSERT_NE(found, xlrd.end()) << "row " << i + 2;
            ASSERT_EQ(found->second, ToUTF8(row[c])) << "row " << i + 2;
        }
    }
    EXPECT_EQ(xlrd.size(), expected);
}

TEST_F(TemplateSheet, TextsThatStressTheStringTable)
{
    // Long CJK texts cross the 8224-byte record limit of the string table; a character outside
    // the basic plane must not be cut in half there. A text over three records is read whole,
    // and the texts after it stay in their cells.
    std::vector<std::vector<std::wstring>> rows;
    // Lengths run from 1000 to 1299 characters plus an emoji, so the places where texts end fall
    // at many offsets against the record limit.
    for (int i = 0; i < 300; ++i)
        rows.push_back({std::wstring(1000 + i, L'汉') + L"😀" + std::to_wstring(i), L"x"});
    rows.push_back({std::wstring(9000, L'长'), L"备注之后"});
    // Tab, newline and no-break space must come back exactly as written, neither trimmed nor
    // altered.
    rows.push_back({L"Tab\tand\nline", L"\u00A0nbsp\u00A0"});
    {
        // The holder goes out of scope at the end of the block and saves there, without an
        // explicit Close.
        WpsWorkbook wps;
        const auto cells = wps.GetCells(wps.Open(wps.CreateApplication(), folder.wide(Name)));
        for (std::size_t i = 0; i < rows.size(); ++i)
            wps.WriteRow(cells, static_cast<int>(i) + 2, rows[i]);
    }
    ExcelWorkbook excel;
    const auto cells = excel.GetCells(excel.Open(excel.CreateApplication(), folder.wide(Name)));
    const auto xlrd = SheetTest::ReadWithXlrd(folder.path() / Name);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(excel.ReadRow(cells, static_cast<int>(i) + 2, 2), rows[i]) << i;
        EXPECT_EQ(FromUTF8(xlrd.at({static_cast<int>(i) + 2, 1})), rows[i][0]) << i;
    }
    SheetTest::ExpectXlrdAgrees(folder.path() / Name);
}

// LibreOffice is no dependency of the build; where it is installed, scripts/check-xls shows that
// it opens a written sheet and sees what xlrd sees.
TEST_F(TemplateSheet, LibreOfficeOpensAWrittenSheet)
{
    // command -v exits non-zero when soffice is not on the PATH, so the test is skipped rather
    // than failed.
    if (std::system("command -v soffice >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    {
        ExcelWorkbook excel;
        const auto cells = excel.GetCells(excel.Open(excel.CreateApplication(), folder.wide(Name)));
        for (int i = 0; i < 200; ++i)
            excel.WriteRow(cells, i + 2, ContactRow(i));
        // Row 202 follows the 200 contact rows in rows 2 to 201. It holds a 3001-character text
        // ending in an emoji.
        excel.WriteRow(cells, 202, {std::wstring(3000, L'长') + L"😀", L"末行"});
    }
    // The script is found from the test data folder, two levels up, then under scripts.
    const auto script = std::filesystem::path(KESTRINE_TEST_DATA_DIR) / ".." / ".." / "scripts" / "check-xls";
    EXPECT_EQ(
        std::system(("/usr/bin/python3 '" + script.string() + "' '" + (folder.path() / Name).string() + "'").c_str()),
        0);
}

// Reading the header and writing an empty row must change nothing, so the file must still equal
// the copied template byte for byte.
TEST_F(TemplateSheet, AWorkbookOnlyReadOrWrittenWithNothingKeepsItsBytes)
{
    const std::string before = SheetTest::ReadBytes(folder.path() / Name);
    {
        ExcelWorkbook excel;
        const auto cells = excel.GetCells(excel.Open(excel.CreateApplication(), folder.wide(Name)));
        EXPECT_EQ(excel.ReadRow(cells, 1, 4).size(), 4u);
        EXPECT_TRUE(excel.WriteRow(cells, 2, {}));
    }
    EXPECT_EQ(SheetTest::ReadBytes(folder.path() / Name), before);
}

TEST_F(TemplateSheet, ASheetWrittenTwiceKeepsBothWrites)
{
    // Each pass opens the sheet, writes one row and saves when the holder is destroyed. The second
    // pass must keep the row written by the first.
    for (int pass = 0; pass < 2; ++pass) {
        ExcelWorkbook excel;
        const auto cells = excel.GetCells(excel.Open(excel.CreateApplication(), folder.wide(Name)));
        // The empty second value reads back as an empty cell. When four columns are read, the
        // unwritten fourth comes back as an empty string.
        excel.WriteRow(cells, 2 + pass, {L"第" + std::to_wstring(pass), L"", L"123"});
    }
    WpsWorkbook wps;
    const auto worksheet = wps.Open(wps.CreateApplication(), folder.wide(Name));
    const auto cells = wps.GetCells(worksheet);
    // The header plus the two written rows.
    EXPECT_EQ(wps.GetUsedSize(worksheet).rows, 3);
    EXPECT_EQ(wps.ReadRow(cells, 2, 4), (std::vector<std::wstring>{L"第0", L"", L"123", L""}));
    EXPECT_EQ(wps.ReadRow(cells, 3, 4), (std::vector<std::wstring>{L"第1", L"", L"123", L""}));
    SheetTest::ExpectXlrdAgrees(folder.path() / Name);
}

TEST_F(TemplateSheet, ATextLongerThanACellHoldsIsRefused)
{
    // 32765 CJK characters plus an emoji make 32767 UTF-16 code units, the longest text accepted.
    // One more character is refused.
    const std::wstring longest = std::wstring(32765, L'长') + L"😀";
    {
        ExcelWorkbook excel;
        const auto cells = excel.GetCells(excel.Open(excel.CreateApplication(), folder.wide(Name)));
        EXPECT_TRUE(excel.WriteRow(cells, 2, {longest, L"之后"}));
        // The refused row throws NotWritable, yet the save still keeps row 2, as the reread below
        // shows.
        ExpectProblem(Spreadsheet::Problem::NotWritable, [&] { excel.WriteRow(cells, 3, {longest + L"长"}); });
    }
    ExcelWorkbook excel;
    const auto cells = excel.GetCells(excel.Open(excel.CreateApplication(), folder.wide(Name)));
    EXPECT_EQ(excel.ReadRow(cells, 2, 2), (std::vector<std::wstring>{longest, L"之后"}));
    SheetTest::ExpectXlrdAgrees(folder.path() / Name);
}

// Overwriting the file between the write and Close makes Close throw SaveFailed, and the other
// program's bytes stay in place.
TEST_F(TemplateSheet, AFileChangedByAnotherProgramIsNotOverwritten)
{
    ExcelWorkbook excel;
    const auto cells = excel.GetCells(excel.Open(excel.CreateApplication(), folder.wide(Name)));
    excel.WriteRow(cells, 2, {L"张三"});
    SheetTest::WriteBytes(folder.path() / Name, "saved meanwhile");
    ExpectProblem(Spreadsheet::Problem::SaveFailed, [&] { excel.Close(); });
    EXPECT_EQ(SheetTest::ReadBytes(folder.path() / Name), "saved meanwhile");
}

// Deleting the file makes the destructor's save fail. The destructor must not throw, and it must
// not recreate the file.
TEST_F(TemplateSheet, TheDestructorSwallowsAFailedSave)
{
    {
        WpsWorkbook wps;
        const auto cells = wps.GetCells(wps.Open(wps.CreateApplication(), folder.wide(Name)));
        wps.WriteRow(cells, 2, {L"张三"});
        std::filesystem::remove(folder.path() / Name);
    }
    EXPECT_FALSE(std::filesystem::exists(folder.path() / Name));
}

TEST(TemplateCopy, AReadOnlyTemplateGivesAWritableSheet)
{
    TempFolder folder;
    std::filesystem::copy_file(SheetTest::Template("jtmp.template"), folder.path() / "jtmp.template");
    // The template is made read-only for everyone, yet the sheet copied from it must end up
    // writable by its owner.
    std::filesystem::permissions(folder.path() / "jtmp.template",
                                 std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                     std::filesystem::perms::others_read);
    // An old read-only sheet at the target is replaced too.
    SheetTest::WriteBytes(folder.path() / "sheet.xls", "old");
    std::filesystem::permissions(folder.path() / "sheet.xls", std::filesystem::perms::owner_read);
    ASSERT_TRUE(Spreadsheet::CopyTemplate(folder.wide("jtmp.template"), folder.wide("sheet.xls")));
    struct stat info {};
    ASSERT_EQ(stat((folder.path() / "sheet.xls").c_str(), &info), 0);
    // S_IWUSR is the owner's write permission bit.
    EXPECT_TRUE(info.st_mode & S_IWUSR);
    EXPECT_EQ(SheetTest::ReadBytes(folder.path() / "sheet.xls"),
              SheetTest::ReadBytes(SheetTest::Template("jtmp.template")));
    {
        ExcelWorkbook excel;
        const auto cells = excel.GetCells(excel.Open(excel.CreateApplication(), folder.wide("sheet.xls")));
        EXPECT_TRUE(excel.WriteRow(cells, 2, {L"李四", L"13912345678"}));
        excel.Close();
    }
    ExcelWorkbook excel;
    const auto worksheet = excel.Open(excel.CreateApplication(), folder.wide("sheet.xls"));
    // The used size here is that of this template, nine columns wide.
    EXPECT_EQ(excel.GetUsedSize(worksheet).columns, 9);
    EXPECT_EQ(excel.ReadRow(excel.GetCells(worksheet), 2, 2), (std::vector<std::wstring>{L"李四", L"13912345678"}));
    SheetTest::ExpectXlrdAgrees(folder.path() / "sheet.xls");
    // A missing template gives false and creates no target file.
    EXPECT_FALSE(Spreadsheet::CopyTemplate(folder.wide("missing.template"), folder.wide("other.xls")));
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "other.xls"));
}

// Files the writer cannot reproduce are refused before anything changes.
class RefusedWrite : public testing::TestWithParam<const char*> {};

// Opening the fixture works, but a write is refused with NotWritable before the file is touched.
TEST_P(RefusedWrite, LeavesTheFileAsItWas)
{
    TempFolder folder;
    std::filesystem::copy_file(SheetTest::Fixture(GetParam()), folder.path() / GetParam());
    const std::string before = SheetTest::ReadBytes(folder.path() / GetParam());
    {
        ExcelWorkbook excel;
        const auto cells = excel.GetCells(excel.Open(excel.CreateApplication(), folder.wide(GetParam())));
        ASSERT_TRUE(cells);
        ExpectProblem(Spreadsheet::Problem::NotWritable, [&] { excel.WriteRow(cells, 30, {L"new"}); });
    }
    EXPECT_EQ(SheetTest::ReadBytes(folder.path() / GetParam()), before);
}

INSTANTIATE_TEST_SUITE_P(LibreOffice, RefusedWrite, testing::Values("cells.xls", "cells.xlsx"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             // substr(6) drops the six characters of "cells.", so the extension
                             // names each instance Xls or Xlsx.
                             return std::string(info.param).substr(6) == "xls" ? std::string("Xls")
                                                                               : std::string("Xlsx");
                         });

} // namespace
