/*
 * Stores a sheet's cells sparsely: a row number picks a page of 4096 slots, the slot gives the
 * row's place in a deque of rows, and each row keeps its (column, cell) pairs sorted by column.
 * Set and Erase keep the cell count, the text character total and the last row and column up to
 * date, so the getters need no scan.
 */
#include "app/phonebook/spreadsheet/Cell.h"

#include <algorithm>

namespace Spreadsheet {
namespace {

bool ColumnBefore(const std::pair<int, Cell>& entry, int column)
{
    return entry.first < column;
}

} // namespace

std::uint32_t SheetData::Slot(int row) const
{
    // Rows start at 1; row 0 and negative rows have no slot.
    if (row < 1)
        return 0;
    const auto page = static_cast<std::size_t>(row / PageRows);
    // Row 5000 is in page 1 at place 904. A page never resized to hold rows reads as 0.
    return page < pages_.size() && !pages_[page].empty() ? pages_[page][static_cast<std::size_t>(row % PageRows)] : 0;
}

const SheetData::Row* SheetData::RowOf(int row) const
{
    const std::uint32_t slot = Slot(row);
    // A slot holds one past the row's index, so 0 is free to mean no row.
    return slot == 0 ? nullptr : &rows_[slot - 1];
}

const Cell* SheetData::Find(int row, int column) const
{
    const Row* cells = RowOf(row);
    if (cells == nullptr)
        return nullptr;
    const auto at = std::lower_bound(cells->begin(), cells->end(), column, ColumnBefore);
    return at != cells->end() && at->first == column ? &at->second : nullptr;
}

void SheetData::Set(int row, int column, Cell cell)
{
    const auto page = static_cast<std::size_t>(row / PageRows);
    if (page >= pages_.size())
        pages_.resize(page + 1);
    if (pages_[page].empty())
        pages_[page].resize(PageRows);
    std::uint32_t& slot = pages_[page][static_cast<std::size_t>(row % PageRows)];
    if (slot == 0) {
        // Rows tend to be alike: room for as many cells as the row before saves regrowing.
        const std::size_t room = rows_.empty() ? 0 : rows_.back().size();
        // A deque keeps the addresses of its rows as it grows, so pointers returned by RowOf stay
        // valid.
        rows_.emplace_back().reserve(room);
        slot = static_cast<std::uint32_t>(rows_.size());
    }
    Row& cells = rows_[slot - 1];
    // This is counted before the replace test; on a replace the old text's length comes off again
    // below, and count and bounds stay as they were.
    textCharacters_ += cell.text.size();
    // Readers deliver a row's cells left to right, so appending is the common case.
    const bool append = cells.empty() || cells.back().first < column;
    const auto at = append ? cells.end() : std::lower_bound(cells.begin(), cells.end(), column, ColumnBefore);
    if (!append && at->first == column) {
        textCharacters_ -= at->second.text.size();
        at->second = std::move(cell);
        return;
    }
    cells.emplace(at, column, std::move(cell));
    ++count_;
    lastRow_ = std::max(lastRow_, row);
    lastColumn_ = std::max(lastColumn_, column);
}

void SheetData::Erase(int row, int column)
{
    const std::uint32_t slot = Slot(row);
    if (slot == 0)
        return;
    Row& cells = rows_[slot - 1];
    const auto at = std::lower_bound(cells.begin(), cells.end(), column, ColumnBefore);
    if (at == cells.end() || at->first != column)
        return;
    textCharacters_ -= at->second.text.size();
    cells.erase(at);
    --count_;
    // Erase leaves an emptied row in its slot, so the last row steps back over rows that are
    // missing or empty.
    while (lastRow_ > 0 && (RowOf(lastRow_) == nullptr || RowOf(lastRow_)->empty()))
        --lastRow_;
    // Each row is sorted, so its last pair holds its highest column. Every row is scanned only
    // when the erased column was the highest.
    if (column == lastColumn_) {
        lastColumn_ = 0;
        for (const Row& rowCells : rows_)
            if (!rowCells.empty())
                lastColumn_ = std::max(lastColumn_, rowCells.back().first);
    }
}

} // namespace Spreadsheet
