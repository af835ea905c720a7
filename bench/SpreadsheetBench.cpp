// Speed of the spreadsheet engine against the tools a user might otherwise reach for, side by
// side in one run:
//   reading a 10 000-row .xlsx: ExcelWorkbook against /usr/bin/python3 + openpyxl (goal >= 20x),
//   and every cell the engine reads against the value openpyxl reads;
//   reading a 10 000-row .xls of plain cell records (texts, numbers, small integers):
//   ExcelWorkbook against /usr/bin/python3 + xlrd, every cell against the value xlrd reads;
//   writing a 10 000-row .xls: the template and WriteRow against a headless LibreOffice that
//   converts the same rows from CSV (goal >= 50x), then scripts/check-xls on what was written.
// Prints figures, asserts nothing; a comparison whose tool is missing is skipped with a line.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/phonebook/spreadsheet/Biff.h"
#include "app/phonebook/spreadsheet/ByteOrder.h"
#include "app/phonebook/spreadsheet/CompoundFile.h"
#include "app/phonebook/spreadsheet/Workbook.h"
#include "util/Paths.h"
#include "util/StringOp.h"

namespace {

using Clock = std::chrono::steady_clock;
using Util::Text::StringOp::FromUTF8;
using Util::Text::StringOp::ToUTF8;

constexpr int Rows = 10000;
// A read of the engine takes some 20 ms, openpyxl's some 300: more rounds of the short one give
// its best as steady a footing on a busy machine.
constexpr int EngineReads = 20;
constexpr int OpenpyxlReads = 5;
constexpr int XlrdReads = 5;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::vector<std::wstring> Row(int i)
{
    return {L"联系人" + std::to_wstring(i), L"lxr" + std::to_wstring(i), std::to_wstring(13800000000LL + i),
            std::to_wstring(i % 7)};
}

// Runs a command; true when it exits 0. The time is taken by the caller.
bool Run(const std::string& command)
{
    return std::system(command.c_str()) == 0;
}

bool Have(const std::string& command)
{
    return Run("command -v " + command + " >/dev/null 2>&1");
}

std::string Quoted(const std::filesystem::path& path)
{
    return "'" + path.string() + "'";
}

// Every non-empty cell by (row, column) as text.
using CellTexts = std::map<std::pair<int, int>, std::string>;

// Seconds a Python reader takes to read every value, the best of `rounds` reads as the script
// measures them (interpreter start-up left out), and the values it read; negative when it
// cannot run. `read` is the body of the timed loop: it sets `rows` from the file sys.argv[1].
double PythonRead(const std::filesystem::path& work, const std::string& module, const std::string& read, int rounds,
                  const std::filesystem::path& book, CellTexts& cells)
{
    const auto script = work / "read.py";
    // Cells go out as "row column x<hex of UTF-8>" after the timing, so no text breaks the lines.
    std::ofstream(script) << "import sys, time, " << module
                          << "\n"
                             "best = None\n"
                             "for _ in range(int(sys.argv[2])):\n"
                             "    start = time.perf_counter()\n"
                          << read
                          << "    took = time.perf_counter() - start\n"
                             "    best = took if best is None else min(best, took)\n"
                             "print(best)\n"
                             "for r, row in enumerate(rows):\n"
                             "    for c, value in enumerate(row):\n"
                             "        if value is not None:\n"
                             "            print(r + 1, c + 1, 'x' + str(value).encode('utf-8').hex())\n";
    const auto output = work / "read.out";
    if (!Run("/usr/bin/python3 " + Quoted(script) + " " + Quoted(book) + " " + std::to_string(rounds) + " > " +
             Quoted(output) + " 2>/dev/null"))
        return -1;
    std::ifstream in(output);
    double seconds = -1;
    in >> seconds;
    int row = 0;
    int column = 0;
    std::string hex;
    while (in >> row >> column >> hex) {
        std::string text;
        for (std::size_t i = 1; i + 1 < hex.size(); i += 2)
            text += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
        cells[{row, column}] = text;
    }
    return seconds;
}

double OpenpyxlRead(const std::filesystem::path& work, const std::filesystem::path& book, CellTexts& cells)
{
    return PythonRead(work, "openpyxl",
                      "    book = openpyxl.load_workbook(sys.argv[1], read_only=True)\n"
                      "    rows = [row for row in book.worksheets[0].iter_rows(values_only=True)]\n"
                      "    book.close()\n",
                      OpenpyxlReads, book, cells);
}

// xlrd gives every number as a float; whole ones are written as integers, as the engine does.
// Its empty cells are None.
double XlrdRead(const std::filesystem::path& work, const std::filesystem::path& book, CellTexts& cells)
{
    return PythonRead(
        work, "xlrd",
        "    sheet = xlrd.open_workbook(sys.argv[1], on_demand=True).sheet_by_index(0)\n"
        "    rows = [[None if c.ctype == xlrd.XL_CELL_EMPTY else\n"
        "             int(c.value) if c.ctype == xlrd.XL_CELL_NUMBER and c.value.is_integer() else c.value\n"
        "             for c in sheet.row(r)] for r in range(sheet.nrows)]\n",
        XlrdReads, book, cells);
}

// Every non-empty cell of the first worksheet through ExcelWorkbook; returns the best time of
// EngineReads reads.
double EngineRead(const std::filesystem::path& book, CellTexts& read)
{
    const std::wstring path = FromUTF8(book.string());
    std::vector<std::vector<std::wstring>> rows;
    double engine = 1e9;
    for (int round = 0; round < EngineReads; ++round) {
        rows.clear();
        const auto start = Clock::now();
        ExcelWorkbook excel;
        const auto worksheet = excel.Open(excel.CreateApplication(), path);
        const auto size = excel.GetUsedSize(worksheet);
        const auto cells = excel.GetCells(worksheet);
        for (int row = 1; row <= size.rows; ++row)
            rows.push_back(excel.ReadRow(cells, row, size.columns));
        engine = std::min(engine, SecondsSince(start));
    }
    for (std::size_t row = 0; row < rows.size(); ++row)
        for (std::size_t column = 0; column < rows[row].size(); ++column)
            if (!rows[row][column].empty())
                read[{static_cast<int>(row) + 1, static_cast<int>(column) + 1}] = ToUTF8(rows[row][column]);
    return engine;
}

// How many cells the two readers do not read alike.
std::size_t Differences(const CellTexts& read, const CellTexts& expected)
{
    std::size_t differ = 0;
    for (const auto& [at, text] : read) {
        const auto found = expected.find(at);
        differ += found == expected.end() || found->second != text ? 1 : 0;
    }
    for (const auto& [at, text] : expected)
        differ += read.count(at) == 0 ? 1 : 0;
    return differ;
}

// How a read is set beside another reader's.
struct Comparison {
    const char* format;
    const char* reader;
    const char* unreadable; // said when the other reader could not read the book
    const char* readerMode;
    const char* goal;
    int readerRounds;
};

// One line: the engine's time, the other reader's, and whether every cell reads alike; a negative
// `other` time is a book the other reader could not read.
void ReportRead(const Comparison& with, const std::filesystem::path& book, const CellTexts& read, double engine,
                const CellTexts& expected, double other)
{
    std::printf("read %s, %d rows (%zu cells, %.0f KB): engine %.1f ms (best of %d)", with.format, Rows + 1,
                read.size(), std::filesystem::file_size(book) / 1024.0, engine * 1000, EngineReads);
    if (other < 0) {
        std::printf("; %s\n", with.unreadable);
        return;
    }
    const std::size_t differ = Differences(read, expected);
    std::printf("; %s%s %.1f ms (best of %d); %.1fx faster%s; ", with.reader, with.readerMode, other * 1000,
                with.readerRounds, other / engine, with.goal);
    if (differ == 0)
        std::printf("every cell as %s reads it\n", with.reader);
    else
        std::printf("%zu cells differ from %s's values\n", differ, with.reader);
}

void BenchXlsxRead(const std::filesystem::path& work)
{
    const auto book = work / "contacts.xlsx";
    const auto script = work / "write.py";
    std::ofstream(script) << "import sys, openpyxl\n"
                             "book = openpyxl.Workbook(write_only=True)\n"
                             "sheet = book.create_sheet()\n"
                             "sheet.append(['姓名', '简称', '号码', '群组'])\n"
                             "for i in range("
                          << Rows
                          << "):\n"
                             "    sheet.append(['联系人%d' % i, 'lxr%d' % i, 13800000000 + i, i % 7])\n"
                             "book.save(sys.argv[1])\n";
    if (!Run("/usr/bin/python3 " + Quoted(script) + " " + Quoted(book) + " 2>/dev/null")) {
        std::printf("read .xlsx: skipped, /usr/bin/python3 with openpyxl (python3-openpyxl) is not available\n");
        return;
    }
    CellTexts read;
    const double engine = EngineRead(book, read);
    CellTexts expected;
    const double python = OpenpyxlRead(work, book, expected);
    ReportRead(
        {".xlsx", "openpyxl", "openpyxl failed to read it", " (read-only mode)", " (goal >= 20x)", OpenpyxlReads}, book,
        read, engine, expected, python);
}

// A text of the BIFF8 form: 16-bit length, flags, characters of 8 or 16 bits.
std::string BiffText(const std::wstring& text)
{
    bool wide = false;
    for (const wchar_t c : text)
        wide = wide || c > 0xFF;
    std::string out;
    Spreadsheet::Bytes::Put16(out, static_cast<unsigned>(text.size()));
    Spreadsheet::Bytes::Put8(out, wide ? 1 : 0);
    for (const wchar_t c : text) {
        if (wide)
            Spreadsheet::Bytes::Put16(out, static_cast<unsigned>(c));
        else
            Spreadsheet::Bytes::Put8(out, static_cast<unsigned>(c));
    }
    return out;
}

// An .xls of the benchmark's rows as other writers store plain values: names in LABEL records,
// numbers in NUMBER records, small integers in RK records.
std::string PlainRecordsXls()
{
    using Spreadsheet::Biff::AppendRecord;
    namespace Record = Spreadsheet::Biff::Record;
    auto bof = [](unsigned kind) {
        std::string d;
        Spreadsheet::Bytes::Put16(d, Spreadsheet::Biff::Biff8Version);
        Spreadsheet::Bytes::Put16(d, kind);
        d.append(12, '\0');
        return d;
    };
    auto cell = [](unsigned row, unsigned column) {
        std::string d;
        Spreadsheet::Bytes::Put16(d, row);
        Spreadsheet::Bytes::Put16(d, column);
        Spreadsheet::Bytes::Put16(d, 0);
        return d;
    };
    std::string out;
    AppendRecord(out, Record::Bof, bof(Spreadsheet::Biff::BofGlobals));
    std::string font(14, '\0');
    Spreadsheet::Bytes::Set16(font, 0, 200);
    Spreadsheet::Bytes::Set16(font, 4, 0x7FFF);
    Spreadsheet::Bytes::Set16(font, 6, 400);
    AppendRecord(out, Record::Font, font + std::string("\x05\x00", 2) + "Arial");
    std::string xf(20, '\0'); // font 0, General
    Spreadsheet::Bytes::Set16(xf, 4, 0x0001);
    AppendRecord(out, Record::Xf, xf);
    const std::size_t sheetOffset = out.size() + 4;
    AppendRecord(out, Record::BoundSheet, std::string("\0\0\0\0\0\0\x06\x00", 8) + "Sheet1");
    AppendRecord(out, Record::Eof, {});

    Spreadsheet::Bytes::Set32(out, sheetOffset, static_cast<std::uint32_t>(out.size()));
    AppendRecord(out, Record::Bof, bof(Spreadsheet::Biff::BofWorksheet));
    std::string dimension;
    Spreadsheet::Bytes::Put32(dimension, 0);
    Spreadsheet::Bytes::Put32(dimension, Rows + 1);
    Spreadsheet::Bytes::Put16(dimension, 0);
    Spreadsheet::Bytes::Put16(dimension, 4);
    Spreadsheet::Bytes::Put16(dimension, 0);
    AppendRecord(out, Record::Dimension, dimension);
    const wchar_t* header[] = {L"姓名", L"简称", L"号码", L"群组"};
    for (unsigned column = 0; column < 4; ++column)
        AppendRecord(out, Record::Label, cell(0, column) + BiffText(header[column]));
    for (int i = 0; i < Rows; ++i) {
        const auto row = static_cast<unsigned>(i + 1);
        AppendRecord(out, Record::Label, cell(row, 0) + BiffText(L"联系人" + std::to_wstring(i)));
        AppendRecord(out, Record::Label, cell(row, 1) + BiffText(L"lxr" + std::to_wstring(i)));
        const double number = 13800000000.0 + i;
        std::uint64_t bits = 0;
        std::memcpy(&bits, &number, sizeof bits);
        std::string value = cell(row, 2);
        Spreadsheet::Bytes::Put32(value, static_cast<std::uint32_t>(bits));
        Spreadsheet::Bytes::Put32(value, static_cast<std::uint32_t>(bits >> 32));
        AppendRecord(out, Record::Number, value);
        std::string rk = cell(row, 3);
        Spreadsheet::Bytes::Put32(rk, static_cast<std::uint32_t>(i % 7) << 2 | 0x02); // an integer
        AppendRecord(out, Record::Rk, rk);
    }
    AppendRecord(out, Record::Eof, {});
    return Spreadsheet::CompoundFile::Write(L"Workbook", out);
}

void BenchXlsRead(const std::filesystem::path& work)
{
    const auto book = work / "contacts.xls";
    std::ofstream(book, std::ios::binary) << PlainRecordsXls();
    CellTexts read;
    const double engine = EngineRead(book, read);
    CellTexts expected;
    const double python = XlrdRead(work, book, expected);
    ReportRead({".xls", "xlrd", "xlrd comparison skipped, /usr/bin/python3 with xlrd (python3-xlrd) cannot read it", "",
                "", XlrdReads},
               book, read, engine, expected, python);
}

void BenchXlsWrite(const std::filesystem::path& work)
{
    const std::wstring templatePath = Util::GetRootFilePath() + L"/metadata/txl.template";
    const auto sheet = work / "通讯录.xls";
    // The rows are made before the clock starts, as the CSV that LibreOffice converts is.
    std::vector<std::vector<std::wstring>> rows;
    for (int i = 0; i < Rows; ++i)
        rows.push_back(Row(i));
    double engine = 1e9;
    for (int round = 0; round < 5; ++round) {
        const auto start = Clock::now();
        if (!Spreadsheet::CopyTemplate(templatePath, FromUTF8(sheet.string()))) {
            std::printf("write .xls: the template %s is missing\n", ToUTF8(templatePath).c_str());
            return;
        }
        ExcelWorkbook excel;
        const auto cells = excel.GetCells(excel.Open(excel.CreateApplication(), FromUTF8(sheet.string())));
        for (int i = 0; i < Rows; ++i)
            excel.WriteRow(cells, i + 2, rows[static_cast<std::size_t>(i)]);
        excel.Close();
        engine = std::min(engine, SecondsSince(start));
    }
    std::printf("write .xls, %d rows (%.0f KB): engine %.1f ms", Rows + 1, std::filesystem::file_size(sheet) / 1024.0,
                engine * 1000);
    if (!Have("soffice")) {
        std::printf("; LibreOffice comparison skipped, soffice is not installed\n");
        return;
    }
    const auto csv = work / "contacts.csv";
    {
        std::ofstream out(csv);
        out << "姓名,简称,号码,群组\n";
        for (const auto& row : rows) {
            out << ToUTF8(row[0]) << ',' << ToUTF8(row[1]) << ',' << ToUTF8(row[2]) << ',' << ToUTF8(row[3]) << '\n';
        }
    }
    const auto profile = work / "profile";
    const std::string convert = "soffice --headless --norestore -env:UserInstallation=file://" + profile.string() +
        " --infilter='Text - txt - csv (StarCalc):44,34,76' --convert-to xls --outdir " + Quoted(work) + " " +
        Quoted(csv) + " >/dev/null 2>&1";
    Run(convert); // the first start creates the profile; it is not timed
    const auto start = Clock::now();
    const bool converted = Run(convert);
    const double office = SecondsSince(start);
    if (!converted) {
        std::printf("; LibreOffice failed to convert the CSV\n");
        return;
    }
    std::printf("; LibreOffice from CSV %.0f ms; %.0fx faster (goal >= 50x)\n", office * 1000, office / engine);
    std::fflush(stdout);
    Run(std::string("/usr/bin/python3 ") + KESTRINE_SOURCE_DIR + "/scripts/check-xls " + Quoted(sheet));
}

} // namespace

int main()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "kestrine-bench-sheet-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::printf("no temporary folder\n");
        return 1;
    }
    const std::filesystem::path work = pattern;
    BenchXlsxRead(work);
    std::fflush(stdout);
    BenchXlsRead(work);
    std::fflush(stdout);
    BenchXlsWrite(work);
    std::error_code ignored;
    std::filesystem::remove_all(work, ignored);
    return 0;
}
