#pragma once

#include <span>
#include <string>
#include <vector>

// The columns of a phone-book spreadsheet: row 1 names them, every later row is one record.
// Readers find the columns by their header texts, so their order and extra columns do not
// matter; writers put them in the order of the table.
namespace SheetColumns {

enum class Rule {
    Plain,
    Name, // a row whose cell is empty is not read
    Number, // a telephone number, taken as it stands
    CheckedNumber, // a telephone number that has to be digits only
};

// Thrown by a reader whose row 1 names none of its table's number columns: every record would
// lack its numbers, so the sheet gives none. `reason` names the columns for the user.
struct MissingNumberColumn {
    std::wstring reason;
};

template <class Record>
struct Column {
    const wchar_t* header;
    std::wstring Record::*member;
    Rule rule = Rule::Plain;
    const wchar_t* alias = nullptr; // another header the readers take for this column
};

// A cell's text without the no-break spaces around it; other blanks stay.
std::wstring TrimCell(const std::wstring& text);
// Whether the whole text is one or more decimal digits.
bool IsNumber(const std::wstring& text);
// "第 3行2列，字段[手机1]的值 138 0000 无效。"
std::wstring InvalidNumber(int row, int column, const std::wstring& header, const std::wstring& text);
// Why a header row without any of these number columns gives no records; "手机或手机1" names a
// column with another header the readers take for it.
std::wstring NoNumberColumn(const std::vector<std::wstring>& columns);

// Collects the records of a sheet, row by row.
template <class Record>
class Reader {
public:
    explicit Reader(std::span<const Column<Record>> columns) : columns_(columns) {}

    // Row 1 gives the headers; when the table has number columns and row 1 names none of them,
    // MissingNumberColumn is thrown. A later row gives a record unless its name cell is empty; a
    // checked number cell that fails its check adds a problem and still keeps its text. A later
    // column whose header repeats an earlier one wins. True when the row gave a record.
    bool AddRow(int row, const std::vector<std::wstring>& cells, std::vector<std::wstring>& problems)
    {
        if (row == 1) {
            headers_.clear();
            for (const std::wstring& cell : cells)
                headers_.push_back(TrimCell(cell));
            const std::vector<std::wstring> numbers = NumberColumns();
            if (!numbers.empty() && !NamesNumberColumn())
                throw MissingNumberColumn{NoNumberColumn(numbers)};
            return false;
        }
        Record record;
        for (std::size_t c = 0; c < cells.size() && c < headers_.size(); ++c) {
            const Column<Record>* column = Find(headers_[c]);
            if (!column)
                continue;
            const std::wstring text = TrimCell(cells[c]);
            if (column->rule == Rule::Name && text.empty())
                return false;
            record.*column->member = text;
            if (column->rule == Rule::CheckedNumber && !IsNumber(text))
                problems.push_back(InvalidNumber(row, static_cast<int>(c) + 1, headers_[c], text));
        }
        records.push_back(std::move(record));
        return true;
    }

    std::vector<Record> records;

private:
    const Column<Record>* Find(const std::wstring& header) const
    {
        for (const Column<Record>& column : columns_) {
            if (!header.empty() && (header == column.header || (column.alias && header == column.alias)))
                return &column;
        }
        return nullptr;
    }

    static bool HoldsNumber(const Column<Record>& column)
    {
        return column.rule == Rule::Number || column.rule == Rule::CheckedNumber;
    }

    // The number columns of the table, each named by its headers.
    std::vector<std::wstring> NumberColumns() const
    {
        std::vector<std::wstring> names;
        for (const Column<Record>& column : columns_) {
            if (HoldsNumber(column))
                names.push_back(column.alias ? std::wstring(column.alias) + L"或" + column.header : column.header);
        }
        return names;
    }

    // Whether row 1 names a number column.
    bool NamesNumberColumn() const
    {
        for (const std::wstring& header : headers_) {
            const Column<Record>* column = Find(header);
            if (column && HoldsNumber(*column))
                return true;
        }
        return false;
    }

    std::span<const Column<Record>> columns_;
    std::vector<std::wstring> headers_;
};

// A record's texts in the order of the table.
template <class Record>
std::vector<std::wstring> RowOf(const Record& record, std::span<const Column<Record>> columns)
{
    std::vector<std::wstring> texts;
    for (const Column<Record>& column : columns)
        texts.push_back(record.*column.member);
    return texts;
}

} // namespace SheetColumns
