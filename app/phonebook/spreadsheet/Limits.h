#pragma once

#include <cstddef>
#include <cstdint>

// Bounds that keep a hostile or broken file from taking unbounded memory or time. Each is far
// above what a phone book or a group directory needs.
namespace Spreadsheet::Limits {

// A workbook file as a whole.
constexpr std::uint64_t FileBytes = 256ull * 1024 * 1024;
// One part of an .xlsx package once inflated.
constexpr std::uint64_t PartBytes = 256ull * 1024 * 1024;
// Cells that hold something, over the one sheet read.
constexpr std::size_t Cells = 2 * 1024 * 1024;
// Characters of text over all cells of the sheet read: a long shared string that many cells
// refer to would otherwise be copied into each of them.
constexpr std::size_t TextCharacters = 32 * 1024 * 1024;
// Strings of an .xlsx shared-string table.
constexpr std::size_t SharedStrings = 4 * 1024 * 1024;
// The used area (last row times last column) that callers walk cell by cell.
constexpr std::uint64_t UsedArea = 16ull * 1024 * 1024;
// Largest row and column numbers of the two formats (1-based).
constexpr int XlsxRows = 1048576;
constexpr int XlsxColumns = 16384;
constexpr int XlsRows = 65536;
constexpr int XlsColumns = 256;
// Most UTF-16 units of a cell's text.
constexpr std::size_t XlsCellUnits = 32767;

} // namespace Spreadsheet::Limits
