// Rows of the phone-book sheets turned into cards and entries, and back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/phonebook/PhonebookSheets.h"
#include "app/phonebook/SheetFile.h"
#include "app/phonebook/SheetNames.h"
#include "app/phonebook/spreadsheet/XlsWriter.h"
#include "tests/phonebook/PhonebookTestSupport.h"
#include "tests/util/TempFolder.h"
#include "util/FileOps.h"

namespace {

using Rows = std::vector<std::vector<std::wstring>>;

using PhonebookTest::FolderNames;

// Feeds each row to a SheetColumns::Reader, numbering rows from 1 so the header row is row 1. This
// matches the messages, where the third vector element is reported as "第 3行". It returns only the
// records the reader kept, and every row's problems go into the one shared list.
template <class Record, std::size_t N>
std::vector<Record> Read(const SheetColumns::Column<Record> (&columns)[N], const Rows& rows,
                         std::vector<std::wstring>& problems)
{
    SheetColumns::Reader<Record> reader(columns);
    int row = 1;
    for (const std::vector<std::wstring>& cells : rows)
        reader.AddRow(row++, cells, problems);
    return reader.records;
}

// The header order differs from the record's field order, and the 姓名 header has a no-break space
// in front of it yet still matches. The second data row has an empty name, so three data rows give
// two cards.
TEST(SheetRowsTest, ContactColumnsAreFoundByTheirHeadersInAnyOrder)
{
    const std::wstring nbsp = L"\u00A0";
    std::vector<std::wstring> problems;
    const std::vector<Data::CardInfo> cards = Read(kContactColumns,
                                                   {{L"号码", L"备注", nbsp + L"姓名", L"群组", L"简称"},
                                                    {L"10086", L"x", L"张三", L"2", L"zs"},
                                                    {L"10010", L"y", L"", L"1", L"skipped"},
                                                    {nbsp + L" 138 " + nbsp, L"", L"李四", L"abc", L""}},
                                                   problems);
    // Contact columns run no value check, so neither " 138 " nor "abc" adds a problem.
    EXPECT_TRUE(problems.empty());
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(cards[0].name, L"张三");
    EXPECT_EQ(cards[0].pyt, L"zs");
    EXPECT_EQ(cards[0].tel, L"10086");
    EXPECT_EQ(cards[0].type, L"2");
    // No-break spaces go, ordinary blanks stay; no cell is checked.
    EXPECT_EQ(cards[1].tel, L" 138 ");
    EXPECT_EQ(cards[1].type, L"abc");
}

// Both headers read 号码, and the value under the second one ("2") is kept over "1". A header with
// no 姓名 column does not drop the row, unlike an empty name cell under a 姓名 column.
TEST(SheetRowsTest, WithoutANameColumnCardsHaveEmptyNamesAndALaterDuplicateWins)
{
    std::vector<std::wstring> problems;
    const std::vector<Data::CardInfo> cards =
        Read(kContactColumns, {{L"号码", L"号码", L""}, {L"1", L"2", L"3"}}, problems);
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0].name, L"");
    EXPECT_EQ(cards[0].tel, L"2");
}

// For group entries the three number columns 手机1, 手机2 and 直线 are checked, but a failing value is
// only reported. The record is still kept with the raw text, so three rows give three entries. A
// space ("138 0000") or full-width digits ("０１０") fail the check, and 内线 is never reported, even
// when empty.
TEST(SheetRowsTest, GroupNumbersAreCheckedAndKept)
{
    std::vector<std::wstring> problems;
    const std::vector<Data::InnerContactInfo> entries = Read(
        kGroupColumns,
        {{L"姓名", L"手机1", L"手机2", L"直线", L"内线", L"一级部门", L"二级部门", L"三级部门", L"职务"},
         {L"张三", L"13800138000", L"13900139000", L"01066668888", L"8-01", L"销售部", L"华北区", L"北京组", L"经理"},
         {L"李四", L"138 0000", L"", L"０１０", L"", L"", L"", L"", L""},
         // Empty number cells fail their check too.
         {L"x1", L"", L"", L"", L"", L"", L"", L"", L""}},
        problems);
    // Each message gives the 1-based row and column, the header, and the raw value. An empty value
    // leaves two spaces before 无效.
    EXPECT_EQ(
        problems,
        (std::vector<std::wstring>{L"第 3行2列，字段[手机1]的值 138 0000 无效。", L"第 3行3列，字段[手机2]的值  无效。",
                                   L"第 3行4列，字段[直线]的值 ０１０ 无效。", L"第 4行2列，字段[手机1]的值  无效。",
                                   L"第 4行3列，字段[手机2]的值  无效。", L"第 4行4列，字段[直线]的值  无效。"}));
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[1].mobilestelephone, L"138 0000");
    EXPECT_EQ(entries[0].department3, L"北京组");
    EXPECT_EQ(entries[0].duty, L"经理");
    // RowOf writes the fields back in kGroupColumns order, so a fully valid row comes back cell
    // for cell as it was read.
    EXPECT_EQ(SheetColumns::RowOf<Data::InnerContactInfo>(entries[0], kGroupColumns),
              (std::vector<std::wstring>{L"张三", L"13800138000", L"13900139000", L"01066668888", L"8-01", L"销售部",
                                         L"华北区", L"北京组", L"经理"}));
}

// Cells are handled left to right. The "bad" in column 1 is reported before the empty 姓名 in column
// 2 drops the row, so the "bad" in column 3 is never checked.
TEST(SheetRowsTest, AnEmptyNameDropsTheRowBeforeLaterCells)
{
    std::vector<std::wstring> problems;
    const std::vector<Data::InnerContactInfo> entries =
        Read(kGroupColumns, {{L"手机1", L"姓名", L"直线"}, {L"bad", L"", L"bad"}}, problems);
    EXPECT_TRUE(entries.empty());
    EXPECT_EQ(problems, std::vector<std::wstring>{L"第 2行1列，字段[手机1]的值 bad 无效。"});
}

// Without a number column every record would lack its number: row 1 stops the reading. One of
// the group's number columns is enough.
TEST(SheetRowsTest, AHeaderWithoutANumberColumnGivesNoRecords)
{
    std::vector<std::wstring> problems;
    // Reads the header plus one row of "1"s and returns the MissingNumberColumn reason, or an
    // empty string when nothing is thrown. Every call shares the one problems list.
    const auto missing = [&](const auto& columns, const std::vector<std::wstring>& header) -> std::wstring {
        try {
            Read(columns, {header, std::vector<std::wstring>(header.size(), L"1")}, problems);
        } catch (const SheetColumns::MissingNumberColumn& error) {
            return error.reason;
        }
        return L"";
    };
    // 电话 does not count as a number column for contacts; only 号码 does. For groups, 部门 and 内线 do
    // not count either.
    EXPECT_EQ(missing(kContactColumns, {L"姓名", L"电话", L"群组"}), L"第 1行没有号码列（号码），没有读入任何名片。");
    EXPECT_EQ(missing(kGroupColumns, {L"姓名", L"部门", L"内线"}),
              L"第 1行没有号码列（手机或手机1、手机2、直线），没有读入任何名片。");
    EXPECT_EQ(missing(kContactColumns, {L"号码"}), L"");
    for (const wchar_t* number : {L"手机", L"手机1", L"手机2", L"直线"})
        EXPECT_EQ(missing(kGroupColumns, {L"姓名", number}), L"") << number;
    // A missing number column is reported only through the exception and adds nothing to problems.
    // Every "1" under a number header passes the group check.
    EXPECT_TRUE(problems.empty());
}

// A sheet that cannot be made whole is not left behind as if it were.
TEST(SheetRowsTest, WritingThatFailsLeavesNoSheet)
{
    TempFolder folder;
    // Writes three rows to sheet.xls from the given template. Row index 1 is a 40000-character
    // string.
    const auto writeRows = [&](const std::string& templateName) {
        // The second row holds more than a cell takes, so the write fails part-way.
        return SheetFile::WriteRows(
            folder.wide("sheet.xls"), folder.wide(templateName), 3,
            [](int index) { return std::vector<std::wstring>{std::wstring(index == 1 ? 40000 : 1, L'长')}; },
            [](int, int) {});
    };
    // empty.template is a workbook with no sheets. The same book gets Sheet1 and is written again
    // as sheet.template.
    Spreadsheet::Xls::Book book;
    std::ofstream(folder.path() / "empty.template", std::ios::binary) << Spreadsheet::Xls::Write(book);
    book.sheets.push_back({L"Sheet1", {}, {}});
    std::ofstream(folder.path() / "sheet.template", std::ios::binary) << Spreadsheet::Xls::Write(book);

    // A workbook without a worksheet.
    EXPECT_EQ(writeRows("empty.template"), -1);
    // A template with a sheet gets as far as the overlong cell and throws. A missing or sheetless
    // template returns -1 instead.
    EXPECT_THROW(writeRows("sheet.template"), Spreadsheet::Error);
    EXPECT_EQ(writeRows("missing.template"), -1);
    // Nothing is left behind, under its name or another.
    EXPECT_EQ(FolderNames(folder.path()), (std::vector<std::string>{"empty.template", "sheet.template"}));
}

// The program may die while a sheet is written: the working folder never lists a sheet that
// is not whole.
TEST(SheetRowsTest, ANewSheetAppearsUnderItsNameOnlyWhenWhole)
{
    // The contact prefix plus list pattern is the listing polled from the progress callback while
    // the sheet is written.
    TempFolder folder;
    const std::wstring listing = folder.wide() + L"/" + SheetNames::kContactPrefix + SheetNames::kListPattern;
    const std::vector<Data::CardInfo> cards(3, {L"张三", L"zs", L"13800138000", L"1"});
    std::vector<std::size_t> listedWhileWriting;
    EXPECT_EQ(
        WriteContactSheet(folder.wide("通讯录新.xls"), cards,
                          [&](int, int) { listedWhileWriting.push_back(Util::Folder::GetFiles(listing).size()); }),
        0);
    // The callback ran once per card, three times, and no matching file existed at any of those
    // points.
    EXPECT_EQ(listedWhileWriting, (std::vector<std::size_t>{0, 0, 0}));
    EXPECT_EQ(FolderNames(folder.path()), std::vector<std::string>{"通讯录新.xls"});
    std::vector<std::wstring> problems;
    EXPECT_EQ(ReadContactSheet(folder.wide("通讯录新.xls"), problems, [](int, int) {})->size(), 3u);

    // A name already taken is never written over.
    EXPECT_EQ(WriteContactSheet(folder.wide("通讯录新.xls"), {}, [](int, int) {}), -1);
    EXPECT_EQ(ReadContactSheet(folder.wide("通讯录新.xls"), problems, [](int, int) {})->size(), 3u);
    EXPECT_EQ(FolderNames(folder.path()), std::vector<std::string>{"通讯录新.xls"});
}

} // namespace
