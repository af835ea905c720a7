#include <algorithm>
#include <set>

#include "app/phonebook/spreadsheet/Biff.h"
#include "app/phonebook/spreadsheet/ByteOrder.h"
#include "app/phonebook/spreadsheet/Limits.h"
#include "app/phonebook/spreadsheet/SpreadsheetError.h"

namespace Spreadsheet::Biff {
namespace {

using Bytes::U16;
using Bytes::U32;

constexpr std::size_t XfSize = 20;
constexpr std::size_t DimensionSize = 14;

void Append(std::string& out, const RecordView& record)
{
    Bytes::Put16(out, record.type);
    Bytes::Put16(out, static_cast<unsigned>(record.data.size()));
    out += record.data;
}

// A string that lies whole within its record.
void CheckString(const std::string& data, std::size_t at, bool lengthIn16Bits)
{
    std::size_t piece = 0;
    ReadUnicodeString({data}, piece, at, lengthIn16Bits);
}

// A string table of `count` strings of one character (libfreexl takes no empty string), each
// whole within its record.
void AppendPlaceholderStrings(std::string& out, std::uint32_t count)
{
    const std::string placeholder("\x01\x00\x00x", 4); // length 1, 8-bit characters, "x"
    RecordView record;
    record.type = Record::Sst;
    Bytes::Put32(record.data, count);
    Bytes::Put32(record.data, count);
    for (std::uint32_t i = 0; i < count; ++i) {
        if (record.data.size() + placeholder.size() > MaxRecordData) {
            Append(out, record);
            record.type = Record::Continue;
            record.data.clear();
        }
        record.data += placeholder;
    }
    Append(out, record);
}

struct Bounds {
    std::uint32_t strings = 0;
    std::size_t styles = 0;
};

// A value cell libfreexl reads: its size and its row, column, style and string fit the sheet.
bool KeepCell(const RecordView& record, const Bounds& bounds)
{
    const std::string& d = record.data;
    // Sizes are minimums: writers pad some records (LibreOffice writes BOOLERR with 9 bytes).
    auto place = [&](std::size_t size) {
        if (d.size() < size)
            Damaged("a cell record is cut short");
        if (U16(d, 2) >= Limits::XlsColumns || U16(d, 4) >= bounds.styles)
            Damaged("a cell lies outside the sheet or has no style");
    };
    switch (record.type) {
    case Record::Number: place(14); return true;
    case Record::Rk: place(10); return true;
    case Record::BoolErr: place(8); return true;
    case Record::Blank: place(6); return true;
    case Record::LabelSst:
        place(10);
        if (U32(d, 6) >= bounds.strings)
            Damaged("a cell refers to a string the table does not hold");
        return true;
    case Record::Label:
    case Record::RString:
        place(8);
        CheckString(d, 6, true);
        return true;
    case Record::MulRk:
    case Record::MulBlank: {
        const std::size_t each = record.type == Record::MulRk ? 6 : 2;
        if (d.size() < 6 + each || (d.size() - 6) % each != 0)
            Damaged("a cell run has the wrong size");
        const std::size_t count = (d.size() - 6) / each;
        const unsigned first = U16(d, 2);
        if (U16(d, d.size() - 2) != first + count - 1 || first + count > static_cast<std::size_t>(Limits::XlsColumns))
            Damaged("a cell run lies outside the sheet");
        for (std::size_t i = 0; i < count; ++i)
            if (U16(d, 4 + each * i) >= bounds.styles)
                Damaged("a cell has no style");
        return true;
    }
    default: return false;
    }
}

// The last column of a kept cell record, 0-based; a run ends where its record says.
unsigned LastColumn(const RecordView& record)
{
    const std::string& d = record.data;
    return record.type == Record::MulRk || record.type == Record::MulBlank ? U16(d, d.size() - 2) : U16(d, 2);
}

std::string CleanSheet(const std::string& stream, std::size_t offset, const Bounds& bounds)
{
    RecordReader reader(stream, offset);
    RecordView record;
    if (!reader.Next(record) || record.type != Record::Bof)
        Damaged("a worksheet does not start where the workbook says");
    std::string out;
    Append(out, record);
    // libfreexl keeps the cells in a table of the size the DIMENSION record gives: one that does
    // not cover the cells empties the whole workbook, one after the cells overruns the table. So
    // the copy gets a DIMENSION of its own, from A1 to the last kept cell.
    std::string cells;
    std::uint32_t rows = 0;
    std::uint32_t columns = 0;
    int depth = 1;
    while (depth > 0) {
        if (!reader.Next(record))
            Damaged("a worksheet has no end");
        if (record.type == Record::Bof) {
            ++depth;
        } else if (record.type == Record::Eof) {
            --depth;
        } else if (depth == 1 && record.type == Record::Dimension) {
            if (record.data.size() != DimensionSize)
                Damaged("a worksheet's dimension has the wrong size");
        } else if (depth == 1 && KeepCell(record, bounds)) {
            rows = std::max<std::uint32_t>(rows, U16(record.data, 0) + 1u);
            columns = std::max<std::uint32_t>(columns, LastColumn(record) + 1u);
            Append(cells, record);
        }
    }
    if (static_cast<std::uint64_t>(rows) * columns > Limits::Cells)
        throw Error(Problem::TooLarge, "a worksheet spans more cells than the program reads");
    record.type = Record::Dimension;
    record.data.clear();
    Bytes::Put32(record.data, 0);
    Bytes::Put32(record.data, rows);
    Bytes::Put16(record.data, 0);
    Bytes::Put16(record.data, columns);
    Bytes::Put16(record.data, 0);
    Append(out, record);
    out += cells;
    record.type = Record::Eof;
    record.data.clear();
    Append(out, record);
    return out;
}

} // namespace

std::string CleanCopy(const std::string& stream)
{
    RecordReader reader(stream);
    RecordView record;
    if (!reader.Next(record) || record.type != Record::Bof || record.data.size() < 4 ||
        U16(record.data, 0) != Biff8Version)
        Damaged("the workbook stream does not start as a BIFF8 workbook");
    std::string globals;
    Append(globals, record);
    Bounds bounds;
    std::vector<std::pair<std::size_t, std::size_t>> sheets; // (offset in stream, BOUNDSHEET in globals)
    while (reader.Next(record) && record.type != Record::Eof) {
        const std::string& d = record.data;
        switch (record.type) {
        case Record::CodePage:
        case Record::DateMode:
            if (d.size() != 2)
                Damaged("a workbook setting has the wrong size");
            Append(globals, record);
            break;
        case Record::Format:
            if (d.size() < 5)
                Damaged("a number format is cut short");
            CheckString(d, 2, true);
            Append(globals, record);
            break;
        case Record::Xf:
            if (d.size() != XfSize)
                Damaged("a cell style has the wrong size");
            ++bounds.styles;
            Append(globals, record);
            break;
        case Record::Sst: {
            // libfreexl misreads a string that runs over more than one continuation: it gets
            // placeholders, and the texts come from Scan.
            std::vector<std::string> pieces{d};
            reader.TakeContinuations(pieces);
            bounds.strings = static_cast<std::uint32_t>(ReadStringTable(pieces).size());
            AppendPlaceholderStrings(globals, bounds.strings);
            break;
        }
        case Record::BoundSheet:
            if (d.size() < 8)
                Damaged("a sheet entry is cut short");
            CheckString(d, 6, false);
            if (static_cast<unsigned char>(d[5]) == 0) {
                sheets.emplace_back(U32(d, 0), globals.size() + 4);
                Append(globals, record);
            }
            break;
        default: break;
        }
    }
    record.type = Record::Eof;
    record.data.clear();
    Append(globals, record);

    std::string out = globals;
    for (const auto& [offset, entry] : sheets) {
        Bytes::Set32(out, entry, static_cast<std::uint32_t>(out.size()));
        out += CleanSheet(stream, offset, bounds);
    }
    return out;
}

} // namespace Spreadsheet::Biff
