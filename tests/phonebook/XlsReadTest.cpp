// .xls workbooks as other programs write them: formula results, dates and times from their
// numbers, the records of an embedded chart, and the liberties writers take that other readers
// accept. Fixtures: formulas.xls and dates.xls (make-fixtures.py), and cells.xls with records
// changed here.
#include <gtest/gtest.h>

#include <functional>

#include "app/phonebook/spreadsheet/CompoundFile.h"
#include "app/phonebook/spreadsheet/Workbook.h"
#include "app/phonebook/spreadsheet/XlsWriter.h"
#include "tests/phonebook/BiffTestSupport.h"
#include "tests/phonebook/SpreadsheetTestSupport.h"
#include "tests/util/TempFolder.h"
#include "util/StringOp.h"

namespace {

using namespace BiffTest;

TEST(XlsRead, FormulaResultsRightOfAndBelowThePlainValues)
{
    const Rows expected = {
        {L"n", L"double", L"", L"", L"", L"", L""},
        {L"1", L"2", L"号码1", L"FALSE", L"#DIV/0!", L"", L"100"},
        {L"2", L"4", L"号码2", L"TRUE", L"", L"", L""},
        {L"", L"6", L"", L"", L"", L"", L""},
    };
    EXPECT_EQ(ReadAll(SheetTest::Fixture("formulas.xls"), Through::Excel), expected);
}

TEST(XlsRead, DatesAndTimesComeFromTheNumberAndItsFormat)
{
    // yyyy-mm-dd, hh:mm, yyyy-mm-dd, yyyy-mm-dd, hh:mm
    const Rows byValue = {{L"2014/12/27 12:00:00"}, {L"2014/12/27 12:30:00"}, {L"3500/6/15"}, {L"9999/12/31"},
                          {L"18:00:00"}};
    const Rows displayed = {{L"2014-12-27"}, {L"12:30"}, {L"3500-06-15"}, {L"9999-12-31"}, {L"18:00"}};
    EXPECT_EQ(ReadAll(SheetTest::Fixture("dates.xls"), Through::Excel), byValue);
    EXPECT_EQ(ReadAll(SheetTest::Fixture("dates.xls"), Through::Wps), displayed);
}

// An embedded chart keeps its data in cell records of its own substream, inside the sheet's.
TEST(XlsRead, TheCellRecordsOfAnEmbeddedChartAreNotTheSheets)
{
    std::string stream = WorkbookStream(SheetTest::Fixture("cells.xls"));
    std::string bof(16, '\0');
    Set16(bof, 0, 0x0600);
    Set16(bof, 2, 0x0020); // a chart
    const std::string chart = Record(0x0809, bof) + NumberRecord(8, 3, 0, 37073) + NumberRecord(3, 3, 0, 1) +
        Record(0x0205, CellData(5, 3, 0, std::string("\x01\x00", 2))) + Record(0x000A, {});
    Splice(stream, FirstSheetEnd(stream), 0, chart);
    TempFolder folder;
    SheetTest::WriteBytes(folder.path() / "chart.xls", Spreadsheet::CompoundFile::Write(L"Workbook", stream));
    for (const Through holder : {Through::Excel, Through::Wps})
        EXPECT_EQ(ReadAll(folder.path() / "chart.xls", holder), ReadAll(SheetTest::Fixture("cells.xls"), holder));
}

// Files that other readers open as if nothing were amiss read as cells.xls itself does.
TEST(XlsRead, WhatOtherReadersAcceptReadsAsTheCellsSay)
{
    const std::string original = WorkbookStream(SheetTest::Fixture("cells.xls"));
    const struct {
        const char* name;
        std::function<std::string(std::string&)> change; // gives the container's stream name
    } cases[] = {
        {"a BIFF8 stream named Book", [](std::string&) { return std::string("Book"); }},
        {"a BIFF8 stream named BOOK", [](std::string&) { return std::string("BOOK"); }},
        {"a string table that announces more strings than it holds",
         [](std::string& stream) {
             const size_t sst = FindRecord(stream, 0x00FC);
             Set32(stream, sst + 8, Get32(stream, sst + 8) + 10);
             return std::string("Workbook");
         }},
        {"an empty CONTINUE record inside the string table",
         [](std::string& stream) {
             // The first string is "kind", 8-bit: the table goes on after it in two CONTINUE
             // records, the first one empty.
             const size_t sst = FindRecord(stream, 0x00FC);
             const size_t split = sst + 4 + 8 + 3 + 4;
             const std::string rest = stream.substr(split, sst + 4 + Get16(stream, sst + 2) - split);
             Set16(stream, sst + 2, static_cast<unsigned>(split - sst - 4));
             Splice(stream, split, rest.size(), Record(0x003C, {}) + Record(0x003C, rest));
             return std::string("Workbook");
         }},
        {"a number format whose text is longer than its record",
         [](std::string& stream) {
             // yyyy\-mm\-dd of the date in D9
             size_t format = FindRecord(stream, 0x041E);
             while (Get16(stream, format + 4) != 0xA6)
                 format = FindRecord(stream, 0x041E, format + 4 + Get16(stream, format + 2));
             Set16(stream, format + 6, 0x30);
             return std::string("Workbook");
         }},
        {"a first sheet whose dimension claims a whole sheet",
         [](std::string& stream) {
             const size_t dimension = FindRecord(stream, 0x0200);
             Set32(stream, dimension + 4, 0);
             Set32(stream, dimension + 8, 65536);
             Set16(stream, dimension + 12, 0);
             Set16(stream, dimension + 14, 256);
             return std::string("Workbook");
         }},
        {"a second sheet whose dimension claims a whole sheet",
         [](std::string& stream) {
             const size_t dimension = FindRecord(stream, 0x0200, FirstSheetEnd(stream));
             Set32(stream, dimension + 8, 65536);
             Set16(stream, dimension + 14, 256);
             return std::string("Workbook");
         }},
    };
    const Rows byValue = ReadAll(SheetTest::Fixture("cells.xls"), Through::Excel);
    const Rows displayed = ReadAll(SheetTest::Fixture("cells.xls"), Through::Wps);
    ASSERT_EQ(byValue.size(), 20u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string stream = original;
        const std::string name = c.change(stream);
        TempFolder folder;
        SheetTest::WriteBytes(folder.path() / "sheet.xls",
                              Spreadsheet::CompoundFile::Write(Util::Text::StringOp::FromUTF8(name), stream));
        try {
            EXPECT_EQ(ReadAll(folder.path() / "sheet.xls", Through::Excel), byValue);
            EXPECT_EQ(ReadAll(folder.path() / "sheet.xls", Through::Wps), displayed);
        } catch (const Spreadsheet::Error& error) {
            ADD_FAILURE() << error.what();
        }
    }
}

// The size of a sheet is judged by the cells it holds, not by where they lie or what its
// dimension record claims.
TEST(XlsRead, AFewCellsFarApartAreAFewCells)
{
    Spreadsheet::Xls::Book book;
    book.sheets.resize(1);
    book.sheets[0].name = L"Sheet1";
    book.sheets[0].cells[{0, 0}] = {L"A1"};
    book.sheets[0].cells[{65535, 255}] = {L"IV65536"};
    std::string stream = *Spreadsheet::CompoundFile::Reader(Spreadsheet::Xls::Write(book)).Stream(L"Workbook");
    // Numbers too, and a dimension that covers A1 alone.
    Splice(stream, FirstSheetEnd(stream), 0, NumberRecord(0, 1, 15, 2.5) + NumberRecord(65535, 254, 15, 7));
    const size_t dimension = FindRecord(stream, 0x0200);
    Set32(stream, dimension + 8, 1);
    Set16(stream, dimension + 14, 1);
    TempFolder folder;
    SheetTest::WriteBytes(folder.path() / "far.xls", Spreadsheet::CompoundFile::Write(L"Workbook", stream));

    ExcelWorkbook excel;
    const auto worksheet = excel.Open(excel.CreateApplication(), folder.wide("far.xls"));
    EXPECT_EQ(excel.GetUsedSize(worksheet).rows, 65536);
    EXPECT_EQ(excel.GetUsedSize(worksheet).columns, 256);
    const auto cells = excel.GetCells(worksheet);
    EXPECT_EQ(excel.ReadRow(cells, 1, 3), (std::vector<std::wstring>{L"A1", L"2.5", L""}));
    const auto last = excel.ReadRow(cells, 65536, 256);
    EXPECT_EQ(std::vector<std::wstring>(last.end() - 3, last.end()), (std::vector<std::wstring>{L"", L"7", L"IV65536"}));
}

} // namespace
