#include "app/phonebook/spreadsheet/Cell.h"

#include <algorithm>

namespace Spreadsheet {
namespace {

bool ColumnBefore(const std::pair<int, Cell>& entry, int column)
{
    return entry.first < column;
}

} // namespace

const Cell* SheetData::Find(int row, int column) const
{
    const auto found = rows_.find(row);
    if (found == rows_.end())
        return nullptr;
    const auto& cells = found->second;
    const auto at = std::lower_bound(cells.begin(), cells.end(), column, ColumnBefore);
    return at != cells.end() && at->first == column ? &at->second : nullptr;
}

void SheetData::Set(int row, int column, Cell cell)
{
    auto& cells = rows_[row];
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
    lastColumn_ = std::max(lastColumn_, column);
}

void SheetData::Erase(int row, int column)
{
    const auto found = rows_.find(row);
    if (found == rows_.end())
        return;
    auto& cells = found->second;
    const auto at = std::lower_bound(cells.begin(), cells.end(), column, ColumnBefore);
    if (at == cells.end() || at->first != column)
        return;
    textCharacters_ -= at->second.text.size();
    cells.erase(at);
    --count_;
    if (cells.empty())
        rows_.erase(found);
    if (column == lastColumn_) {
        lastColumn_ = 0;
        for (const auto& [number, rowCells] : rows_)
            lastColumn_ = std::max(lastColumn_, rowCells.back().first);
    }
}

int SheetData::LastRow() const
{
    return rows_.empty() ? 0 : rows_.rbegin()->first;
}

} // namespace Spreadsheet
