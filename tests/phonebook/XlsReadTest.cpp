// .xls workbooks as other programs write them: values of every plain cell record, formula
// results, dates and times from their numbers, the records of an embedded chart, and the
// liberties writers take that other readers accept. Fixtures: formulas.xls and dates.xls
// (make-fixtures.py), cells.xls with records changed here, and small workbooks made here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>

#include "app/phonebook/spreadsheet/CompoundFile.h"
#include "app/phonebook/spreadsheet/Workbook.h"
#include "app/phonebook/spreadsheet/XlsWriter.h"
#include "tests/phonebook/BiffTestSupport.h"
#include "tests/phonebook/SpreadsheetTestSupport.h"
#include "tests/util/TempFolder.h"
#include "util/StringOp.h"

namespace {

using namespace BiffTest;

std::string Le16(unsigned value)
{
    std::string bytes(2, '\0');
    Set16(bytes, 0, value);
    return bytes;
}

std::string Le32(std::uint32_t value)
{
    std::string bytes(4, '\0');
    Set32(bytes, 0, value);
    return bytes;
}

// An RK value of an integer, or of a double whose low 34 bits are 0; in hundredths when asked.
std::string RkInteger(std::int32_t value, bool hundredths = false)
{
    return Le32(static_cast<std::uint32_t>(value) << 2 | 0x02 | (hundredths ? 0x01 : 0x00));
}

std::string RkDouble(double value, bool hundredths = false)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return Le32(static_cast<std::uint32_t>(bits >> 32) | (hundredths ? 0x01 : 0x00));
}

// A BIFF8 text: 16-bit length, flags, then `characters` as they are stored.
std::string Text(unsigned length, bool wide, const std::string& characters)
{
    return Le16(length) + std::string(1, wide ? '\x01' : '\x00') + characters;
}

// The index-th record of `type` in the first sheet of `stream`.
size_t SheetRecord(const std::string& stream, std::uint16_t type, size_t index = 0)
{
    size_t at = FindRecord(stream, type, Get32(stream, FindRecord(stream, 0x0085) + 4));
    for (; index > 0; --index)
        at = FindRecord(stream, type, at + 4 + Get16(stream, at + 2));
    return at;
}

// Sets an environment variable for the life of the object.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::string& value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnvironment()
    {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// Each kind of record that holds a plain value, as other programs write them; the row of each
// is read by value. An empty text is an empty cell, as other readers take it.
TEST(XlsRead, EveryPlainCellRecordReadsAsItsValue)
{
    const struct {
        const char* name;
        std::string records;
        std::vector<std::wstring> row;
    } cases[] = {
        {"NUMBER", NumberRecord(0, 0, 0, 13800138000), {L"13800138000"}},
        {"RK integers",
         Record(0x027E, CellData(0, 0, 0, RkInteger(-5))) + Record(0x027E, CellData(0, 1, 0, RkInteger(536870911))),
         {L"-5", L"536870911"}},
        {"RK integer in hundredths", Record(0x027E, CellData(0, 0, 0, RkInteger(-250, true))), {L"-2.5"}},
        {"RK doubles",
         Record(0x027E, CellData(0, 0, 0, RkDouble(-1.5))) + Record(0x027E, CellData(0, 1, 0, RkDouble(1.5, true))),
         {L"-1.5", L"0.015"}},
        {"MULRK",
         Record(0x00BD, Le16(0) + Le16(1) + Le16(0) + RkInteger(7) + Le16(0) + RkDouble(0.5) + Le16(2)),
         {L"", L"7", L"0.5"}},
        {"LABEL of 8-bit characters",
         Record(0x0204, CellData(0, 0, 0, Text(4, false, "ab\xE9\x80"))),
         {L"ab\u00E9\u0080"}},
        {"LABEL of 16-bit characters",
         Record(0x0204, CellData(0, 0, 0, Text(3, true, "\x54\x80\x7B\x7CN\x4E"))),
         {L"\u8054\u7C7B\u4E4E"}},
        {"RSTRING with a formatting run",
         Record(0x00D6, CellData(0, 0, 0, Text(4, false, "rich") + Le16(1) + Le32(0))),
         {L"rich"}},
        {"empty LABEL beside a number",
         Record(0x0204, CellData(0, 0, 0, Text(0, false, ""))) + Record(0x027E, CellData(0, 1, 0, RkInteger(1))),
         {L"", L"1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        SheetTest::WriteBytes(folder.path() / "plain.xls",
                              Spreadsheet::CompoundFile::Write(L"Workbook", SmallWorkbook(c.records)));
        try {
            EXPECT_EQ(ReadAll(folder.path() / "plain.xls", Through::Excel), Rows{c.row});
        } catch (const Spreadsheet::Error& error) {
            ADD_FAILURE() << error.what();
        }
    }
}

// The workbook is read where it lies: no copy of the phone book goes to the temporary folder,
// so a temporary folder that is missing stops nothing.
TEST(XlsRead, ReadingNeedsNoTemporaryFolder)
{
    TempFolder folder;
    const Rows expected = ReadAll(SheetTest::Fixture("cells.xls"), Through::Excel);
    const ScopedEnvironment missing("TMPDIR", (folder.path() / "missing").string());
    EXPECT_EQ(ReadAll(SheetTest::Fixture("cells.xls"), Through::Excel), expected);
}

// A small workbook lies in the mini stream; some writers store the file's last sector short,
// so the file ends with the workbook's last byte. Only bytes of the workbook itself missing
// are damage.
TEST(XlsRead, AFileWhoseLastSectorIsStoredShortReadsWhatIsThere)
{
    const std::string file = UnpaddedContainer(
        SmallWorkbook(NumberRecord(0, 0, 0, 42) + Record(0x0204, CellData(1, 1, 0, Text(2, false, "ok")))));
    ASSERT_NE((file.size() - 512) % 512, 0u);
    TempFolder folder;
    SheetTest::WriteBytes(folder.path() / "short.xls", file);
    EXPECT_EQ(ReadAll(folder.path() / "short.xls", Through::Excel), (Rows{{L"42", L""}, {L"", L"ok"}}));

    SheetTest::WriteBytes(folder.path() / "cut.xls", file.substr(0, file.size() - 1));
    try {
        ReadAll(folder.path() / "cut.xls", Through::Excel);
        ADD_FAILURE() << "read a workbook whose last byte is missing";
    } catch (const Spreadsheet::Error& error) {
        EXPECT_EQ(error.GetProblem(), Spreadsheet::Problem::Damaged) << error.what();
    }
}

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
        {"a dimension of the older 10-byte form",
         [](std::string& stream) {
             Splice(stream, SheetRecord(stream, 0x0200), 18,
                    Record(0x0200, Le16(2) + Le16(20) + Le16(2) + Le16(6) + Le16(0)));
             return std::string("Workbook");
         }},
        {"formulas under the older record numbers 0x0206 and 0x0406",
         [](std::string& stream) {
             Set16(stream, SheetRecord(stream, 0x0006), 0x0206);
             Set16(stream, SheetRecord(stream, 0x0006), 0x0406);
             return std::string("Workbook");
         }},
        {"a number cut short, the rest in a CONTINUE record",
         [](std::string& stream) {
             // 13800138000 in D7
             const size_t number = SheetRecord(stream, 0x0203);
             const std::string data = stream.substr(number + 4, 14);
             Splice(stream, number, 18, Record(0x0203, data.substr(0, 10)) + Record(0x003C, data.substr(10)));
             return std::string("Workbook");
         }},
        {"a LABEL whose text goes on in a CONTINUE record",
         [](std::string& stream) {
             // Alice in D4, a shared string, written in place as "Al" + "ice".
             const size_t alice = SheetRecord(stream, 0x00FD, 3);
             Splice(stream, alice, 14,
                    Record(0x0204, CellData(3, 3, Get16(stream, alice + 8), Text(5, false, "Al"))) +
                        Record(0x003C, std::string("\x00ice", 4)));
             return std::string("Workbook");
         }},
        {"a string table whose CONTINUE record leaves a byte over",
         [](std::string& stream) {
             // 张三丰 is stored in 16-bit characters: its header and 张 end a CONTINUE record
             // with one byte to spare, the next one carries 三丰 and the rest.
             const size_t sst = FindRecord(stream, 0x00FC);
             const std::string data = stream.substr(sst + 4, Get16(stream, sst + 2));
             const size_t cjk = data.find(std::string("\x03\x00\x01\x20\x5F", 5));
             EXPECT_NE(cjk, std::string::npos);
             const size_t split = cjk + 3 + 2;
             Splice(stream, sst, 4 + data.size(),
                    Record(0x00FC, data.substr(0, cjk)) + Record(0x003C, data.substr(cjk, split - cjk) + "?") +
                        Record(0x003C, "\x01" + data.substr(split)));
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
