#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Files for the spreadsheet engine tests: the committed fixtures,
// small .xlsx packages built from their XML parts, and the independent .xls reader.
namespace SheetTest {

std::filesystem::path Fixture(const std::string& name);
std::filesystem::path Template(const std::string& name);
std::string ReadBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, const std::string& bytes);

// A zip archive holding the given parts, deflated.
void WriteZip(const std::filesystem::path& path, const std::vector<std::pair<std::string, std::string>>& parts);

// The parts of a one-workbook .xlsx package; tests change the ones they need.
struct XlsxParts {
    std::string contentTypes;
    std::string rootRels;
    std::string workbook;
    std::string workbookRels;
    std::map<std::string, std::string> others; // by part name: sheets, shared strings, styles
};

// A package whose only worksheet is xl/worksheets/sheet1.xml holding `sheetData` (the inside
// of <sheetData>), with the shared strings and styles given (none when empty).
XlsxParts SimpleXlsx(const std::string& sheetData, const std::string& sharedStrings = {},
                     const std::string& styles = {});
void WriteXlsx(const std::filesystem::path& path, const XlsxParts& parts);

// Every non-empty cell of the first sheet as Debian's python3-xlrd reads it, by 1-based
// (row, column); strings as UTF-8, numbers in Python's repr. Fails the test when xlrd cannot
// read the file.
std::map<std::pair<int, int>, std::string> ReadWithXlrd(const std::filesystem::path& path);

// What xlrd sees in an .xls is what ExcelWorkbook reads from it, cell for cell.
void ExpectXlrdAgrees(const std::filesystem::path& path);

} // namespace SheetTest
