// Files of other kinds, damaged files and hostile ones: each gives its problem, none a crash
// or a hang.
#include <gtest/gtest.h>

#include <functional>

#include "app/phonebook/spreadsheet/CompoundFile.h"
#include "app/phonebook/spreadsheet/Workbook.h"
#include "app/phonebook/spreadsheet/XlsWriter.h"
#include "tests/phonebook/BiffTestSupport.h"
#include "tests/phonebook/SpreadsheetTestSupport.h"
#include "tests/util/TempFolder.h"

namespace {

using BiffTest::Set32;
using Spreadsheet::Problem;

// One input file: a label for SCOPED_TRACE, the problem both holders must raise, and a function
// that writes the file at the given path; for the missing file it writes nothing.
struct Case {
    const char* name;
    Problem problem;
    std::function<void(const std::filesystem::path&)> make;
};

// Keeps the leading share of the bytes, rounded down: a share of 0.6 of 1000 bytes keeps 600.
std::string Cut(const std::string& bytes, double share)
{
    return bytes.substr(0, static_cast<size_t>(static_cast<double>(bytes.size()) * share));
}

// Content types that declare only a binary workbook part, so the package looks like an .xlsb.
std::string BinaryWorkbookTypes()
{
    return R"(<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
           R"(<Override PartName="/xl/workbook.bin" ContentType="application/vnd.ms-excel.sheet.binary.macroEnabled.main"/></Types>)";
}

// A root relationship that names that binary part as the office document.
std::string BinaryWorkbookRelationship()
{
    return R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship )"
           R"(Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" )"
           R"(Target="xl/workbook.bin"/></Relationships>)";
}

// Every case is written as sheet.xls whatever its real kind, so the reading cannot rest on the
// extension.
const Case Cases[] = {
    {"missing file", Problem::CannotRead, [](const auto&) {}},
    {"empty file", Problem::NotSpreadsheet, [](const auto& path) { SheetTest::WriteBytes(path, ""); }},
    {"text file renamed", Problem::NotSpreadsheet,
     [](const auto& path) { SheetTest::WriteBytes(path, "姓名,号码\n张三,13800138000\n"); }},
    {"encrypted .xls (FILEPASS)", Problem::Encrypted,
     [](const auto& path) { std::filesystem::copy_file(SheetTest::Fixture("encrypted.xls"), path); }},
    {"encrypted .xlsx (EncryptedPackage)", Problem::Encrypted,
     [](const auto& path) {
         // A compound file whose only stream is named EncryptedPackage, filled with 5000 filler
         // bytes.
         SheetTest::WriteBytes(path, Spreadsheet::CompoundFile::Write(L"EncryptedPackage", std::string(5000, 'x')));
     }},
    {"compound file without a workbook", Problem::NotSpreadsheet,
     [](const auto& path) {
         // The only stream has another name, so there is no workbook stream to find.
         SheetTest::WriteBytes(path, Spreadsheet::CompoundFile::Write(L"WordDocument", std::string(5000, 'x')));
     }},
    {".xlsb", Problem::Unsupported,
     [](const auto& path) {
         SheetTest::WriteZip(path,
                             {{"[Content_Types].xml", BinaryWorkbookTypes()},
                              {"_rels/.rels", BinaryWorkbookRelationship()},
                              {"xl/workbook.bin", "bin"}});
     }},
    {"zip that is no workbook", Problem::NotSpreadsheet,
     [](const auto& path) {
         SheetTest::WriteZip(path, {{"mimetype", "application/zip"}});
     }},
    {"office zip without a workbook", Problem::NotSpreadsheet,
     [](const auto& path) {
         auto parts = SheetTest::SimpleXlsx("");
         // With the root relationships emptied, no part is named as the workbook, though the
         // workbook parts are still in the zip.
         parts.rootRels = R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"/>)";
         SheetTest::WriteXlsx(path, parts);
     }},
    {"oldest bare BIFF", Problem::Unsupported,
     [](const auto& path) { SheetTest::WriteBytes(path, std::string("\x09\x00\x04\x00\x02\x00\x10\x00", 8)); }},
    {"truncated .xlsx", Problem::Damaged,
     [](const auto& path) {
         SheetTest::WriteBytes(path, Cut(SheetTest::ReadBytes(SheetTest::Fixture("cells.xlsx")), 0.6));
     }},
    {"truncated .xls", Problem::Damaged,
     [](const auto& path) {
         SheetTest::WriteBytes(path, Cut(SheetTest::ReadBytes(SheetTest::Fixture("cells.xls")), 0.5));
     }},
    {"compound file whose chain loops", Problem::Damaged,
     [](const auto& path) {
         std::string bytes = SheetTest::ReadBytes(SheetTest::Template("txl.template"));
         // The directory's sector points at itself in the allocation table.
         const std::uint32_t directory =
             static_cast<unsigned char>(bytes[48]) | static_cast<unsigned char>(bytes[49]) << 8;
         // The directory and allocation-table sector numbers are read from the template's header
         // as two little-endian bytes each.
         const std::uint32_t fat = static_cast<unsigned char>(bytes[76]) | static_cast<unsigned char>(bytes[77]) << 8;
         // The target is the table's offset, (fat + 1) * 512, plus four bytes per entry. For
         // example, fat 0 and directory 1 give 516, where the directory's own number is written,
         // so its chain loops.
         Set32(bytes, (fat + 1) * 512 + 4 * directory, directory);
         SheetTest::WriteBytes(path, bytes);
     }},
    {"compound file with a broken header", Problem::Damaged,
     [](const auto& path) {
         std::string bytes = SheetTest::ReadBytes(SheetTest::Fixture("cells.xls"));
         // One header byte is changed; the reader must call the result damaged rather than read
         // on.
         bytes[30] = 20;
         SheetTest::WriteBytes(path, bytes);
     }},
    {"bad XML", Problem::Damaged,
     [](const auto& path) {
         auto parts = SheetTest::SimpleXlsx(R"(<row r="1"><c r="A1"><v>1</v></c></row>)");
         // Drops the last 20 characters of the sheet part, so its XML ends unclosed.
         parts.others["xl/worksheets/sheet1.xml"].resize(parts.others["xl/worksheets/sheet1.xml"].size() - 20);
         SheetTest::WriteXlsx(path, parts);
     }},
    {"shared string that does not exist", Problem::Damaged,
     [](const auto& path) {
         // The cell names shared string 7 while the table holds only one string.
         SheetTest::WriteXlsx(
             path, SheetTest::SimpleXlsx(R"(<row r="1"><c r="A1" t="s"><v>7</v></c></row>)", "<si><t>only</t></si>"));
     }},
    {"cell reference outside the sheet", Problem::Damaged,
     [](const auto& path) {
         // XFE is one column past XFD, the last column a sheet has.
         SheetTest::WriteXlsx(path, SheetTest::SimpleXlsx(R"(<row r="1"><c r="XFE1"><v>1</v></c></row>)"));
     }},
    {"a used area of a whole sheet", Problem::TooLarge,
     [](const auto& path) {
         // One cell at A1 and one at XFD1048576 make the used area the whole sheet, though only
         // two cells are set.
         SheetTest::WriteXlsx(
             path,
             SheetTest::SimpleXlsx(
                 R"(<row r="1"><c r="A1"><v>1</v></c></row><row r="1048576"><c r="XFD1048576"><v>1</v></c></row>)"));
     }},
    {"one long shared string in many cells", Problem::TooLarge,
     [](const auto& path) {
         // 40 cells all point at one shared string of 1 << 20 characters, about 42 million
         // characters once expanded, while the file itself stays small.
         std::string cells;
         for (int row = 1; row <= 40; ++row)
             cells += "<row r=\"" + std::to_string(row) + "\"><c t=\"s\"><v>0</v></c></row>";
         SheetTest::WriteXlsx(path, SheetTest::SimpleXlsx(cells, "<si><t>" + std::string(1 << 20, 'x') + "</t></si>"));
     }},
    {"zip entry claiming a bomb's size", Problem::TooLarge,
     [](const auto& path) {
         SheetTest::WriteXlsx(path, SheetTest::SimpleXlsx(R"(<row r="1"><c r="A1"><v>1</v></c></row>)"));
         std::string bytes = SheetTest::ReadBytes(path);
         // The central directory's uncompressed size of the sheet part.
         const std::string name = "xl/worksheets/sheet1.xml";
         // Each central-directory header is found by its signature. The name is compared 46 bytes
         // past it, and the uncompressed size of the sheet part is written 24 bytes past it.
         for (size_t at = bytes.find("PK\x01\x02"); at != std::string::npos; at = bytes.find("PK\x01\x02", at + 4))
             if (bytes.compare(at + 46, name.size(), name) == 0)
                 Set32(bytes, at + 24, 0xF0000000);
         SheetTest::WriteBytes(path, bytes);
     }},
    {".xls whose drawing record's length is off", Problem::Damaged,
     [](const auto& path) {
         // The records after it no longer line up.
         std::string bytes = SheetTest::ReadBytes(SheetTest::Fixture("cells.xls"));
         const size_t at = bytes.find(std::string("\xEC\x00\x50\x00", 4));
         ASSERT_NE(at, std::string::npos);
         // Changing this byte puts the found record's length off, as the case name says.
         bytes[at + 2] = static_cast<char>(0xF7);
         SheetTest::WriteBytes(path, bytes);
     }},
    {".xls whose dimension is of neither of its two sizes", Problem::Damaged,
     [](const auto& path) {
         // The records after it no longer line up.
         std::string stream = BiffTest::WorkbookStream(SheetTest::Fixture("cells.xls"));
         // Writes 12 two bytes past where FindRecord points; the changed workbook stream is then
         // wrapped in a new compound file.
         BiffTest::Set16(stream, BiffTest::FindRecord(stream, 0x0200) + 2, 12);
         SheetTest::WriteBytes(path, Spreadsheet::CompoundFile::Write(L"Workbook", stream));
     }},
    {".xls of Excel 5.0/95", Problem::Unsupported,
     [](const auto& path) {
         // A stream named Book, holding a single twelve-byte record, in place of a Workbook
         // stream.
         const std::string bof("\x09\x08\x08\x00\x00\x05\x05\x00\x00\x00\x00\x00", 12);
         SheetTest::WriteBytes(path, Spreadsheet::CompoundFile::Write(L"Book", bof));
     }},
    {".xls with one long shared string in many cells", Problem::TooLarge,
     [](const auto& path) {
         Spreadsheet::Xls::Book book;
         book.sheets.resize(1);
         book.sheets[0].name = L"Sheet1";
         // 1100 cells of 32767 characters each, about 36 million characters in all.
         for (int row = 0; row < 1100; ++row)
             book.sheets[0].cells[{row, 0}] = {std::wstring(32767, L'x')};
         SheetTest::WriteBytes(path, Spreadsheet::Xls::Write(book));
     }},
};

TEST(SpreadsheetProblems, EachKindGivesItsProblem)
{
    // Each case is made once and opened through both holders. Open must throw Spreadsheet::Error
    // with the expected problem and a message longer than ten characters; returning without a
    // throw is a failure.
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const auto path = folder.path() / "sheet.xls";
        c.make(path);
        for (const bool excel : {true, false}) {
            std::unique_ptr<Spreadsheet::Holder> holder;
            if (excel)
                holder = std::make_unique<ExcelWorkbook>();
            else
                holder = std::make_unique<WpsWorkbook>();
            try {
                holder->Open(holder->CreateApplication(), folder.wide("sheet.xls"));
                ADD_FAILURE() << "opened without an error";
            } catch (const Spreadsheet::Error& error) {
                EXPECT_EQ(error.GetProblem(), c.problem) << error.what();
                EXPECT_GT(std::string(error.what()).size(), 10u);
            }
        }
    }
}

// A directory name whose length claims more than its 64-byte field is read as far as the
// field goes; the file still reads.
TEST(SpreadsheetProblems, ADirectoryNameLongerThanItsFieldIsHarmless)
{
    std::string bytes = SheetTest::ReadBytes(SheetTest::Fixture("cells.xls"));
    const std::uint32_t directory = static_cast<unsigned char>(bytes[48]) | static_cast<unsigned char>(bytes[49]) << 8;
    // The first directory entry lies at (directory + 1) * 512, and its name-length field follows
    // the 64-byte name.
    const size_t nameLength = (directory + 1) * 512 + 64;
    bytes[nameLength] = 0x16;
    bytes[nameLength + 1] = static_cast<char>(0x99);
    TempFolder folder;
    SheetTest::WriteBytes(folder.path() / "long-name.xls", bytes);
    ExcelWorkbook excel;
    const auto worksheet = excel.Open(excel.CreateApplication(), folder.wide("long-name.xls"));
    // Row 4 read four columns wide still gives "text" at C4 and "Alice" at D4, so the name's
    // excess length did not shift the reading.
    EXPECT_EQ(excel.ReadRow(excel.GetCells(worksheet), 4, 4), (std::vector<std::wstring>{L"", L"", L"text", L"Alice"}));
}

// A DIFAT sector that is the file's last sector, stored short: its table lies past the end of
// the file. The bytes after the end are kept in the string's memory (a smaller size keeps the
// capacity) and hold a valid table, so a reader that went past the end would open the file.
TEST(SpreadsheetProblems, AnAllocationTableSectorPastTheEndIsDamage)
{
    constexpr size_t sector = 512;
    std::string bytes = SheetTest::ReadBytes(SheetTest::Template("txl.template"));
    // Only the low byte is read, so this relies on the template's table sector number being below
    // 256.
    const std::uint32_t fat = static_cast<unsigned char>(bytes[76]);
    // 110 table sectors, all the one real table: 109 in the header, the last one in the DIFAT
    // sector 111, the file's last.
    constexpr std::uint32_t difat = 111;
    // Grows the file to 113 sectors of 512 bytes, so the DIFAT sector 111 starts at (111 + 1) *
    // 512.
    bytes.resize(sector * (difat + 2), '\0');
    // Header fields set to the 110 table sectors, the first DIFAT sector 111 and one DIFAT sector,
    // in that order.
    Set32(bytes, 44, 110);
    Set32(bytes, 68, difat);
    Set32(bytes, 72, 1);
    for (size_t i = 0; i < 109; ++i)
        Set32(bytes, 76 + 4 * i, fat);
    const size_t at = sector * (difat + 1);
    // The DIFAT's first entry names the 110th table sector, the same real one, and the rest of the
    // sector is filled.
    Set32(bytes, at, fat);
    for (size_t i = 1; i < sector / 4; ++i)
        Set32(bytes, at + 4 * i, 0xFFFFFFFE);
    // Cuts the file to one byte past the DIFAT sector's start; the rest of the table stays in the
    // string's memory but not in its size.
    bytes.resize(at + 1);
    try {
        // The throw must come from the constructor itself, before any stream is asked for.
        Spreadsheet::CompoundFile::Reader reader(bytes);
        ADD_FAILURE() << "read the allocation table past the end of the file";
    } catch (const Spreadsheet::Error& error) {
        EXPECT_EQ(error.GetProblem(), Problem::Damaged) << error.what();
    }
}

// Where the cells lie is read from the cells: a DIMENSION record that does not cover them, or a
// second one among them that claims rows and columns past the sheet, changes nothing read.
TEST(SpreadsheetProblems, TheSheetsOwnDimensionIsNotTrusted)
{
    const std::string fixture = SheetTest::ReadBytes(SheetTest::Fixture("cells.xls"));
    // Finds the dimension record by its header bytes, then the first record after it that has the
    // header of the record the code calls number.
    const size_t dimension = fixture.find(std::string("\x00\x02\x0E\x00", 4));
    const size_t number = fixture.find(std::string("\x03\x02\x0E\x00", 4), dimension);
    ASSERT_NE(number, std::string::npos);
    const struct {
        const char* name;
        std::function<void(std::string&)> patch;
    } cases[] = {
        {"covers two rows", [&](std::string& bytes) { Set32(bytes, dimension + 8, 2); }},
        {"covers nothing",
         [&](std::string& bytes) {
             Set32(bytes, dimension + 4, 0);
             Set32(bytes, dimension + 8, 0);
             Set32(bytes, dimension + 12, 0);
         }},
        // A cell record turned into a second DIMENSION claiming rows and columns past the sheet.
        {"a second one among the cells", [&](std::string& bytes) { bytes[number] = 0x00; }},
    };
    // Each patch is applied to a fresh copy of the fixture. The used size must stay at 20 rows and
    // row 4 must read the same six cells, so both come from the cells actually present.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = fixture;
        c.patch(bytes);
        TempFolder folder;
        SheetTest::WriteBytes(folder.path() / "sheet.xls", bytes);
        ExcelWorkbook excel;
        const auto worksheet = excel.Open(excel.CreateApplication(), folder.wide("sheet.xls"));
        EXPECT_EQ(excel.GetUsedSize(worksheet).rows, 20);
        EXPECT_EQ(excel.ReadRow(excel.GetCells(worksheet), 4, 6),
                  (std::vector<std::wstring>{L"", L"", L"text", L"Alice", L"", L"far"}));
    }
}

} // namespace
