/*
 * Builds a small BIFF8 stream: a globals substream with one XF and one BOUNDSHEET entry, then a
 * worksheet substream holding a DIMENSION record and the workbook's plainRecords bytes as they
 * are. The sheet's offset is patched into the entry once the globals are written.
 */
#include <algorithm>

#include "app/phonebook/spreadsheet/Biff.h"
#include "app/phonebook/spreadsheet/ByteOrder.h"

namespace Spreadsheet::Biff {
namespace {

std::string Bof(std::uint16_t kind)
{
    std::string d;
    Bytes::Put16(d, Biff8Version);
    Bytes::Put16(d, kind);
    d.append(12, '\0');
    return d;
}

} // namespace

std::string FreexlCopy(const Workbook& workbook)
{
    std::string out;
    AppendRecord(out, Record::Bof, Bof(BofGlobals));
    std::string xf(20, '\0'); // font 0, format 0: General
    Bytes::Set16(xf, 4, 0x0001); // locked
    AppendRecord(out, Record::Xf, xf);
    std::string sheetEntry(4, '\0'); // the sheet's offset, set below
    sheetEntry += std::string("\x00\x00\x01\x00S", 5); // visible worksheet, name "S" of 8-bit characters
    // The entry's offset field follows the 4-byte record header.
    const std::size_t offsetAt = out.size() + 4;
    AppendRecord(out, Record::BoundSheet, sheetEntry);
    AppendRecord(out, Record::Eof, {});

    // The worksheet BOF starts right after the globals' EOF.
    Bytes::Set32(out, offsetAt, static_cast<std::uint32_t>(out.size()));
    AppendRecord(out, Record::Bof, Bof(BofWorksheet));
    const auto plain =
        static_cast<std::uint32_t>(std::count_if(workbook.cells.begin(), workbook.cells.end(),
                                                 [](const SheetCell& cell) { return cell.plain; }));
    std::string dimension;
    Bytes::Put32(dimension, 0);
    // The row bound rounds up: 25 plain cells at 10 per row give 3.
    Bytes::Put32(dimension, (plain + PlainPerRow - 1) / PlainPerRow);
    Bytes::Put16(dimension, 0);
    // Fewer plain cells than a row holds use only that many columns.
    Bytes::Put16(dimension, std::min(plain, PlainPerRow));
    Bytes::Put16(dimension, 0);
    AppendRecord(out, Record::Dimension, dimension);
    out += workbook.plainRecords;
    AppendRecord(out, Record::Eof, {});
    return out;
}

} // namespace Spreadsheet::Biff
