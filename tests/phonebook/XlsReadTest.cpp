// .xls workbooks as other programs write them: formula results, dates and times from their
// numbers, the records of an embedded chart, and the liberties writers take that other readers
// accept. Fixtures: formulas.xls and dates.xls (make-fixtures.py), and cells.xls with records
// changed here.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "app/phonebook/spreadsheet/CompoundFile.h"
#include "app/phonebook/spreadsheet/Workbook.h"
#include "app/phonebook/spreadsheet/XlsWriter.h"
#include "tests/phonebook/SpreadsheetTestSupport.h"
#include "tests/util/TempFolder.h"
#include "util/StringOp.h"

namespace {

using Rows = std::vector<std::vector<std::wstring>>;

std::uint16_t Get16(const std::string& bytes, size_t at)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      static_cast<unsigned char>(bytes[at + 1]) << 8);
}

std::uint32_t Get32(const std::string& bytes, size_t at)
{
    return Get16(bytes, at) | static_cast<std::uint32_t>(Get16(bytes, at + 2)) << 16;
}

void Set16(std::string& bytes, size_t at, unsigned value)
{
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

void Set32(std::string& bytes, size_t at, std::uint32_t value)
{
    Set16(bytes, at, value & 0xFFFF);
    Set16(bytes, at + 2, value >> 16);
}

std::string Record(std::uint16_t type, const std::string& data)
{
    std::string record(4, '\0');
    Set16(record, 0, type);
    Set16(record, 2, static_cast<unsigned>(data.size()));
    return record + data;
}

// A cell record's data: row, column, XF (all 0-based), then the value's bytes.
std::string CellData(unsigned row, unsigned column, unsigned xf, const std::string& value)
{
    std::string data(6, '\0');
    Set16(data, 0, row);
    Set16(data, 2, column);
    Set16(data, 4, xf);
    return data + value;
}

std::string NumberRecord(unsigned row, unsigned column, unsigned xf, double number)
{
    std::string value(8, '\0');
    std::memcpy(value.data(), &number, 8);
    return Record(0x0203, CellData(row, column, xf, value));
}

// The offset of the first record of `type` at or after `from`, walking record by record.
size_t FindRecord(const std::string& stream, std::uint16_t type, size_t from = 0)
{
    for (size_t at = from; at + 4 <= stream.size(); at += 4 + Get16(stream, at + 2))
        if (Get16(stream, at) == type)
            return at;
    ADD_FAILURE() << "no record " << type;
    return stream.size();
}

// Replaces `erase` bytes at `at` with `insert`, moving the sheets' offsets in the BOUNDSHEET
// records along.
void Splice(std::string& stream, size_t at, size_t erase, const std::string& insert)
{
    stream.replace(at, erase, insert);
    const auto shift = static_cast<std::int64_t>(insert.size()) - static_cast<std::int64_t>(erase);
    for (size_t entry = 0; Get16(stream, entry) != 0x000A; entry += 4 + Get16(stream, entry + 2))
        if (Get16(stream, entry) == 0x0085 && Get32(stream, entry + 4) > at)
            Set32(stream, entry + 4, static_cast<std::uint32_t>(Get32(stream, entry + 4) + shift));
}

// The EOF record that ends the first sheet.
size_t FirstSheetEnd(const std::string& stream)
{
    return FindRecord(stream, 0x000A, Get32(stream, FindRecord(stream, 0x0085) + 4));
}

std::string WorkbookStream(const std::filesystem::path& path)
{
    const std::string bytes = SheetTest::ReadBytes(path);
    return *Spreadsheet::CompoundFile::Reader(bytes).Stream(L"Workbook");
}

template <typename Holder>
Rows ReadAll(const std::filesystem::path& path)
{
    Holder holder;
    const auto worksheet = holder.Open(holder.CreateApplication(), Util::Text::StringOp::FromUTF8(path.string()));
    const auto size = holder.GetUsedSize(worksheet);
    const auto cells = holder.GetCells(worksheet);
    Rows rows;
    for (int row = 1; row <= size.rows; ++row)
        rows.push_back(holder.ReadRow(cells, row, size.columns));
    return rows;
}

TEST(XlsRead, FormulaResultsRightOfAndBelowThePlainValues)
{
    const Rows expected = {
        {L"n", L"double", L"", L"", L"", L"", L""},
        {L"1", L"2", L"号码1", L"FALSE", L"#DIV/0!", L"", L"100"},
        {L"2", L"4", L"号码2", L"TRUE", L"", L"", L""},
        {L"", L"6", L"", L"", L"", L"", L""},
    };
    EXPECT_EQ(ReadAll<ExcelWorkbook>(SheetTest::Fixture("formulas.xls")), expected);
}

TEST(XlsRead, DatesAndTimesComeFromTheNumberAndItsFormat)
{
    // yyyy-mm-dd, hh:mm, yyyy-mm-dd, yyyy-mm-dd, hh:mm
    const Rows byValue = {{L"2014/12/27 12:00:00"}, {L"2014/12/27 12:30:00"}, {L"3500/6/15"}, {L"9999/12/31"},
                          {L"18:00:00"}};
    const Rows displayed = {{L"2014-12-27"}, {L"12:30"}, {L"3500-06-15"}, {L"9999-12-31"}, {L"18:00"}};
    EXPECT_EQ(ReadAll<ExcelWorkbook>(SheetTest::Fixture("dates.xls")), byValue);
    EXPECT_EQ(ReadAll<WpsWorkbook>(SheetTest::Fixture("dates.xls")), displayed);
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
    EXPECT_EQ(ReadAll<ExcelWorkbook>(folder.path() / "chart.xls"),
              ReadAll<ExcelWorkbook>(SheetTest::Fixture("cells.xls")));
    EXPECT_EQ(ReadAll<WpsWorkbook>(folder.path() / "chart.xls"), ReadAll<WpsWorkbook>(SheetTest::Fixture("cells.xls")));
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
    const Rows byValue = ReadAll<ExcelWorkbook>(SheetTest::Fixture("cells.xls"));
    const Rows displayed = ReadAll<WpsWorkbook>(SheetTest::Fixture("cells.xls"));
    ASSERT_EQ(byValue.size(), 20u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string stream = original;
        const std::string name = c.change(stream);
        TempFolder folder;
        SheetTest::WriteBytes(folder.path() / "sheet.xls",
                              Spreadsheet::CompoundFile::Write(Util::Text::StringOp::FromUTF8(name), stream));
        try {
            EXPECT_EQ(ReadAll<ExcelWorkbook>(folder.path() / "sheet.xls"), byValue);
            EXPECT_EQ(ReadAll<WpsWorkbook>(folder.path() / "sheet.xls"), displayed);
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
