#include "app/phonebook/spreadsheet/Cell.h"

#include <algorithm>

namespace Spreadsheet {
namespace {

bool ColumnBefore(const std::pair<int, Cell>& entry, int column)
{
    return entry.first < column;
}

} // namespace

const SheetData::Row* SheetData::RowOf(int row) const
{
    if (row < 1 || static_cast<std::size_t>(row) >= slots_.size() || slots_[static_cast<std::size_t>(row)] == 0)
        return nullptr;
    return &rows_[slots_[static_cast<std::size_t>(row)] - 1];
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
    const auto index = static_cast<std::size_t>(row);
    if (index >= slots_.size())
        slots_.resize(index + 1);
    if (slots_[index] == 0) {
        // Rows tend to be alike: room for as many cells as the row before saves regrowing.
        const std::size_t room = rows_.empty() ? 0 : rows_.back().size();
        rows_.emplace_back().reserve(room);
        slots_[index] = static_cast<std::uint32_t>(rows_.size());
    }
    Row& cells = rows_[slots_[index] - 1];
    // Readers deliver a row's cells left to right, so appending is the common case.
    auto at = cells.empty() || cells.back().first < column
        ? cells.end()
        : std::lower_bound(cells.begin(), cells.end(), column, ColumnBefore);
    textCharacters_ += cell.text.size();
    if (at != cells.end() && at->first == column) {
        textCharacters_ -= at->second.text.size();
        at->second = std::move(cell);
        return;
    }
    cells.insert(at, {column, std::move(cell)});
    ++count_;
    lastRow_ = std::max(lastRow_, row);
    lastColumn_ = std::max(lastColumn_, column);
}

void SheetData::Erase(int row, int column)
{
    if (RowOf(row) == nullptr)
        return;
    Row& cells = rows_[slots_[static_cast<std::size_t>(row)] - 1];
    const auto at = std::lower_bound(cells.begin(), cells.end(), column, ColumnBefore);
    if (at == cells.end() || at->first != column)
        return;
    textCharacters_ -= at->second.text.size();
    cells.erase(at);
    --count_;
    while (lastRow_ > 0 && (RowOf(lastRow_) == nullptr || RowOf(lastRow_)->empty()))
        --lastRow_;
    if (column == lastColumn_) {
        lastColumn_ = 0;
        for (const Row& rowCells : rows_)
            if (!rowCells.empty())
                lastColumn_ = std::max(lastColumn_, rowCells.back().first);
    }
}

} // namespace Spreadsheet
