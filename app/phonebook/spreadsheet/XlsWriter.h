#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The .xls writer: BIFF8 records in a compound-file container, with every text in the shared
// string table as UTF-16, so CJK text reads back as written everywhere.
namespace Spreadsheet::Xls {

// Cell styles the writer offers (XF indexes).
namespace Style {
constexpr std::uint16_t General = 15;
constexpr std::uint16_t Text = 16; // the text format "@": typed digits stay text
constexpr std::uint16_t Header = 17; // bold text
} // namespace Style

struct Column {
    std::uint16_t first = 0; // 0-based
    std::uint16_t last = 0;
    std::uint16_t width = 0; // in 1/256 of a character
    std::uint16_t style = Style::General;
};

struct TextCell {
    std::wstring text;
    std::uint16_t style = Style::General;
};

struct Sheet {
    std::wstring name;
    std::vector<Column> columns;
    std::map<std::pair<int, int>, TextCell> cells; // by 0-based (row, column)
};

struct Book {
    std::vector<Sheet> sheets;
};

// The whole file.
std::string Write(const Book& book);

// The workbook of a file this writer made, or empty for any other file (its container holds
// more than one stream, or its records are not the ones Write makes). Parsing and writing again
// then give the same bytes only when nothing would be lost; the caller compares.
std::optional<Book> Parse(const std::string& file);

} // namespace Spreadsheet::Xls
