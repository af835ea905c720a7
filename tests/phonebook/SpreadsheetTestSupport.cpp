/*
 * Builds and inspects the files the spreadsheet tests use. It resolves paths under the test data
 * folder and the shipped templates, and reads and writes raw bytes. It also assembles .xlsx
 * packages from XML strings: SimpleXlsx fills the parts, then WriteXlsx zips them through minizip.
 * ReadWithXlrd runs a Python script over an .xls through a shell pipe and parses its hex-encoded
 * lines into a cell map. ExpectXlrdAgrees builds the same kind of map from ExcelWorkbook and
 * compares the two. These checks need /usr/bin/python3 with xlrd installed.
 */
#include "tests/phonebook/SpreadsheetTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <minizip/zip.h>
#include <sstream>

#include "TestPaths.h"
#include "app/phonebook/spreadsheet/Workbook.h"
#include "tests/util/TempFolder.h"
#include "util/StringOp.h"

namespace SheetTest {

std::filesystem::path Fixture(const std::string& name)
{
    return std::filesystem::path(KESTRINE_TEST_DATA_DIR) / "spreadsheet" / name;
}

std::filesystem::path Template(const std::string& name)
{
    // Templates live two folders above the test data folder, under resources/metadata.
    return std::filesystem::path(KESTRINE_TEST_DATA_DIR) / ".." / ".." / "resources" / "metadata" / name;
}

std::string ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::filesystem::path& path, const std::string& bytes)
{
    // trunc replaces anything already at the path, so reruns never keep old bytes.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

void WriteZip(const std::filesystem::path& path, const std::vector<std::pair<std::string, std::string>>& parts)
{
    // APPEND_STATUS_CREATE starts a new archive. Parts are stored in the order given, each
    // deflated at the default level and written in one call.
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zip, nullptr);
    for (const auto& [name, content] : parts) {
        zip_fileinfo info{};
        ASSERT_EQ(zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                        Z_DEFAULT_COMPRESSION, 0),
                  ZIP_OK);
        ASSERT_EQ(zipWriteInFileInZip(zip, content.data(), static_cast<unsigned>(content.size())), ZIP_OK);
        ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
    }
    ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

// rId1 appears in both the root and workbook relationships, but these are separate files, so the
// ids do not clash. The content types declare only the workbook override plus the rels and xml
// defaults, so the sheet, shared strings and styles parts fall under the xml default.
XlsxParts SimpleXlsx(const std::string& sheetData, const std::string& sharedStrings, const std::string& styles)
{
    const std::string main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    XlsxParts parts;
    parts.contentTypes =
        R"(<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
        R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
        R"(<Default Extension="xml" ContentType="application/xml"/>)"
        R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
        R"(</Types>)";
    parts.rootRels =
        R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        R"(<Relationship Id="rId1" Type=")" +
        rel + R"(/officeDocument" Target="xl/workbook.xml"/></Relationships>)";
    parts.workbook = R"(<?xml version="1.0" encoding="UTF-8"?><workbook xmlns=")" + main + R"(" xmlns:r=")" + rel +
        R"("><sheets><sheet name="Sheet1" sheetId="1" r:id="rId1"/></sheets></workbook>)";
    parts.workbookRels =
        R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        R"(<Relationship Id="rId1" Type=")" +
        rel + R"(/worksheet" Target="worksheets/sheet1.xml"/>)";
    // Shared strings (rId8) and styles (rId9) are related and added only when given, so an empty
    // argument leaves the package without that part.
    if (!sharedStrings.empty()) {
        parts.workbookRels +=
            R"(<Relationship Id="rId8" Type=")" + rel + R"(/sharedStrings" Target="sharedStrings.xml"/>)";
        parts.others["xl/sharedStrings.xml"] =
            R"(<?xml version="1.0" encoding="UTF-8"?><sst xmlns=")" + main + R"(">)" + sharedStrings + "</sst>";
    }
    if (!styles.empty()) {
        parts.workbookRels += R"(<Relationship Id="rId9" Type=")" + rel + R"(/styles" Target="styles.xml"/>)";
        parts.others["xl/styles.xml"] =
            R"(<?xml version="1.0" encoding="UTF-8"?><styleSheet xmlns=")" + main + R"(">)" + styles + "</styleSheet>";
    }
    // The closing tag must come after the optional relationships, which is why it is appended
    // last.
    parts.workbookRels += "</Relationships>";
    // sheetData goes in unescaped, so callers pass well-formed row and cell elements.
    parts.others["xl/worksheets/sheet1.xml"] = R"(<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns=")" + main +
        R"("><sheetData>)" + sheetData + "</sheetData></worksheet>";
    return parts;
}

void WriteXlsx(const std::filesystem::path& path, const XlsxParts& parts)
{
    // The four fixed parts come first, then others in std::map key order: xl/sharedStrings.xml,
    // xl/styles.xml, then xl/worksheets/sheet1.xml.
    std::vector<std::pair<std::string, std::string>> entries = {{"[Content_Types].xml", parts.contentTypes},
                                                                {"_rels/.rels", parts.rootRels},
                                                                {"xl/workbook.xml", parts.workbook},
                                                                {"xl/_rels/workbook.xml.rels", parts.workbookRels}};
    for (const auto& [name, content] : parts.others)
        entries.emplace_back(name, content);
    WriteZip(path, entries);
}

std::map<std::pair<int, int>, std::string> ReadWithXlrd(const std::filesystem::path& path)
{
    // Cells go out as "row column x<hex of UTF-8>", so no text can break the line format.
    static const char* script = R"(
import sys, xlrd
sheet = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)
for r in range(sheet.nrows):
    for c, cell in enumerate(sheet.row(r)):
        if cell.ctype == xlrd.XL_CELL_EMPTY:
            continue
        value = cell.value if cell.ctype == xlrd.XL_CELL_TEXT else repr(cell.value)
        print(r + 1, c + 1, 'x' + value.encode('utf-8').hex())
)";
    TempFolder folder;
    WriteBytes(folder.path() / "cells.py", script);
    // 2>&1 merges Python's error output into the pipe, so a traceback shows up in the failure
    // message.
    const std::string command =
        "/usr/bin/python3 '" + (folder.path() / "cells.py").string() + "' '" + path.string() + "' 2>&1";
    std::map<std::pair<int, int>, std::string> cells;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << "cannot run /usr/bin/python3";
        return cells;
    }
    std::string output;
    std::array<char, 65536> buffer{};
    std::size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        output.append(buffer.data(), n);
    // A nonzero status covers Python exiting with an error, such as xlrd being missing or unable
    // to open the file. The empty map then also fails the caller's comparison.
    const int status = pclose(pipe);
    if (status != 0) {
        ADD_FAILURE() << "python3-xlrd could not read " << path << " (scripts/install-deps installs it):\n" << output;
        return cells;
    }
    std::istringstream lines(output);
    int row = 0;
    int column = 0;
    std::string hex;
    // Reads "row column token" triples until a field fails to parse.
    while (lines >> row >> column >> hex) {
        std::string text;
        // i starts at 1 to skip the 'x', then takes two hex digits per byte: a token of "x" plus
        // 2k digits gives k bytes, and a bare "x" gives an empty string.
        for (std::size_t i = 1; i + 1 < hex.size(); i += 2)
            text += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
        cells[{row, column}] = text;
    }
    return cells;
}

void ExpectXlrdAgrees(const std::filesystem::path& path)
{
    // The path is read as UTF-8 and widened for the engine.
    ExcelWorkbook excel;
    const auto worksheet = excel.Open(excel.CreateApplication(), Util::Text::StringOp::FromUTF8(path.string()));
    const auto size = excel.GetUsedSize(worksheet);
    const auto cells = excel.GetCells(worksheet);
    std::map<std::pair<int, int>, std::string> engine;
    // Rows run from 1 to the used row count, and empty texts are left out to mirror the script.
    // Numbers are compared as text, so the engine's text must equal xlrd's repr for the maps to
    // agree.
    for (int row = 1; row <= size.rows; ++row) {
        const auto texts = excel.ReadRow(cells, row, size.columns);
        for (std::size_t c = 0; c < texts.size(); ++c)
            if (!texts[c].empty())
                engine[{row, static_cast<int>(c) + 1}] = Util::Text::StringOp::ToUTF8(texts[c]);
    }
    EXPECT_EQ(ReadWithXlrd(path), engine) << path;
}

} // namespace SheetTest
