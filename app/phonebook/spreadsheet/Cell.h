#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace Spreadsheet {

// One cell as stored in the file: its value and the index of its number format in the
// workbook's format table (0 is General).
struct Cell {
    enum class Kind : unsigned char { Empty, Text, Number, Boolean, Error };

    // In this order a cell takes 48 bytes, not 56: a sheet holds many.
    double number = 0; // Number; Boolean as 0 or 1
    std::wstring text; // Text; Error as its code, such as "#VALUE!"
    int format = 0;
    Kind kind = Kind::Empty;
};

// The cells of one worksheet that hold something, by 1-based row and column.
class SheetData {
public:
    const Cell* Find(int row, int column) const;
    void Set(int row, int column, Cell cell);
    void Erase(int row, int column);
    std::size_t Count() const { return count_; }
    // Characters of text held by the cells.
    std::size_t TextCharacters() const { return textCharacters_; }
    // The last row and column that hold a cell (0 when the sheet is empty).
    int LastRow() const { return lastRow_; }
    int LastColumn() const { return lastColumn_; }

    // Number formats of the workbook by index; 0 is General.
    std::vector<std::wstring> formats{L"General"};
    bool date1904 = false;

private:
    // A row's cells in column order.
    using Row = std::vector<std::pair<int, Cell>>;

    const Row* RowOf(int row) const;
    std::uint32_t Slot(int row) const;

    // Row numbers lead to their row through pages of slots (1 + the row's place in rows_, 0
    // for a row that never held a cell), so a cell far down a sheet takes one page, not a
    // table as long as the sheet; and no block of the store grows large.
    static constexpr int PageRows = 4096;
    std::vector<std::vector<std::uint32_t>> pages_;
    std::deque<Row> rows_;
    std::size_t count_ = 0;
    std::size_t textCharacters_ = 0;
    int lastRow_ = 0;
    int lastColumn_ = 0;
};

} // namespace Spreadsheet
