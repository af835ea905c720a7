// Speed of the spreadsheet engine against the tools a user might otherwise reach for, side by
// side in one run:
//   reading a 10 000-row .xlsx: ExcelWorkbook against /usr/bin/python3 + openpyxl (goal >= 5x);
//   writing a 10 000-row .xls: the template and WriteRow against a headless LibreOffice that
//   converts the same rows from CSV (goal >= 50x), then scripts/check-xls on what was written.
// Prints figures, asserts nothing; a comparison whose tool is missing is skipped with a line.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/phonebook/spreadsheet/Workbook.h"
#include "util/Paths.h"
#include "util/StringOp.h"

namespace {

using Clock = std::chrono::steady_clock;
using Util::Text::StringOp::FromUTF8;
using Util::Text::StringOp::ToUTF8;

constexpr int Rows = 10000;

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

// Seconds openpyxl takes to read every value, as the script measures it (interpreter start-up
// left out); negative when it cannot run.
double OpenpyxlRead(const std::filesystem::path& work, const std::filesystem::path& book)
{
    const auto script = work / "read.py";
    std::ofstream(script) << "import sys, time, openpyxl\n"
                             "start = time.perf_counter()\n"
                             "book = openpyxl.load_workbook(sys.argv[1], read_only=True)\n"
                             "count = sum(1 for row in book.worksheets[0].iter_rows(values_only=True) for v in row)\n"
                             "print(time.perf_counter() - start)\n";
    const auto output = work / "read.out";
    if (!Run("/usr/bin/python3 " + Quoted(script) + " " + Quoted(book) + " > " + Quoted(output) + " 2>/dev/null"))
        return -1;
    double seconds = -1;
    std::ifstream(output) >> seconds;
    return seconds;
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
    const std::wstring path = FromUTF8(book.string());
    int best = 0;
    double engine = 1e9;
    for (int round = 0; round < 5; ++round) {
        const auto start = Clock::now();
        ExcelWorkbook excel;
        const auto worksheet = excel.Open(excel.CreateApplication(), path);
        const auto size = excel.GetUsedSize(worksheet);
        const auto cells = excel.GetCells(worksheet);
        std::size_t count = 0;
        for (int row = 1; row <= size.rows; ++row)
            count += excel.ReadRow(cells, row, size.columns).size();
        engine = std::min(engine, SecondsSince(start));
        best = static_cast<int>(count);
    }
    const double python = OpenpyxlRead(work, book);
    std::printf("read .xlsx, %d rows (%d cells, %.0f KB): engine %.1f ms", Rows + 1, best,
                std::filesystem::file_size(book) / 1024.0, engine * 1000);
    if (python < 0)
        std::printf("; openpyxl failed to read it\n");
    else
        std::printf("; openpyxl (read-only mode) %.1f ms; %.0fx faster (goal >= 5x)\n", python * 1000, python / engine);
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
    BenchXlsWrite(work);
    std::error_code ignored;
    std::filesystem::remove_all(work, ignored);
    return 0;
}
