/*
 * Reads the cells of a BIFF8 workbook stream. Scan walks the workbook's global records and notes
 * the 1904 date mode, the format codes, each XF's format, the shared string table and the offset
 * of the first worksheet. It then hands that worksheet to SheetReader, which turns its cell
 * records into the Workbook's cells. RecordReader splits the stream into records with 4-byte
 * headers and gathers their CONTINUE records, and ReadUnicodeString decodes a BIFF8 string across
 * those pieces. Malformed data ends in Damaged, and sizes past Limits throw Error with
 * Problem::TooLarge.
 */
#include "app/phonebook/spreadsheet/Biff.h"

#include <cstring>
#include <map>

#include "app/phonebook/spreadsheet/ByteOrder.h"
#include "app/phonebook/spreadsheet/CellText.h"
#include "app/phonebook/spreadsheet/Limits.h"
#include "app/phonebook/spreadsheet/SpreadsheetError.h"

namespace Spreadsheet::Biff {
namespace {

using Bytes::U16;
using Bytes::U32;

void Need(const std::string& data, std::size_t size)
{
    // Callers check the length here before U16, U32 or F64 read at fixed offsets.
    if (data.size() < size)
        Damaged("a record is shorter than its content");
}

std::wstring ErrorText(unsigned code)
{
    // Any code not listed here reads as #N/A.
    switch (code) {
    case 0x00: return L"#NULL!";
    case 0x07: return L"#DIV/0!";
    case 0x0F: return L"#VALUE!";
    case 0x17: return L"#REF!";
    case 0x1D: return L"#NAME?";
    case 0x24: return L"#NUM!";
    case 0x2A: return L"#N/A";
    default: return L"#N/A";
    }
}

std::wstring FromUtf16(const std::vector<std::uint16_t>& units)
{
    std::wstring text;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const std::uint32_t unit = units[i];
        // A high surrogate followed by a low one becomes one character: D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600. A lone surrogate passes through as it is.
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] < 0xE000) {
            text += static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else {
            text += static_cast<wchar_t>(unit);
        }
    }
    return text;
}

// The code of a FORMAT record. Some writers give its text a length past the record's end: the
// characters that are there are the code, as other readers take it.
std::wstring FormatCode(const std::string& d)
{
    // The layout is the format index at 0, the character count at 2, then a flags byte at 4: bit
    // 0x01 means 16-bit characters, and 0x08 and 0x04 add a 2-byte and a 4-byte field before the
    // characters.
    const std::size_t count = U16(d, 2);
    const unsigned flags = static_cast<unsigned char>(d[4]);
    const std::size_t width = flags & 0x01 ? 2 : 1;
    std::vector<std::uint16_t> units;
    for (std::size_t at = 5 + (flags & 0x08 ? 2 : 0) + (flags & 0x04 ? 4 : 0);
         units.size() < count && at + width <= d.size(); at += width)
        units.push_back(width == 2 ? U16(d, at) : static_cast<unsigned char>(d[at]));
    return FromUtf16(units);
}

// An RK value: a 30-bit integer or the high 30 bits of a double, either of them possibly in
// hundredths.
double RkValue(std::uint32_t rk)
{
    double value = 0;
    if (rk & 0x02) {
        // Bit 0x02 marks an integer held in bits 2 to 31. The signed shift keeps its sign, so 0x0A
        // gives 2, and 0x0B gives 2 in hundredths, 0.02.
        value = static_cast<std::int32_t>(rk) >> 2;
    } else {
        // Otherwise the 30 bits become the top of a double whose low 32 bits are zero.
        const std::uint64_t bits = static_cast<std::uint64_t>(rk & 0xFFFFFFFC) << 32;
        std::memcpy(&value, &bits, sizeof value);
    }
    return rk & 0x01 ? value / 100 : value;
}

Cell NumberValue(double number)
{
    Cell cell;
    cell.kind = Cell::Kind::Number;
    cell.number = number;
    return cell;
}

Cell BoolErrValue(char value, bool error)
{
    Cell cell;
    if (error) {
        cell.kind = Cell::Kind::Error;
        cell.text = ErrorText(static_cast<unsigned char>(value));
    } else {
        cell.kind = Cell::Kind::Boolean;
        // A boolean is kept as the number 1 or 0.
        cell.number = value != 0 ? 1 : 0;
    }
    return cell;
}

// The cells of the worksheet whose BOF record lies at `offset`, into `book`.
class SheetReader {
public:
    SheetReader(const std::vector<std::wstring>& strings, Workbook& book) : strings_(strings), book_(book) {}

    void Read(const std::string& stream, std::size_t offset)
    {
        RecordReader reader(stream, offset);
        RecordView record;
        if (!reader.Next(record) || record.type != Record::Bof)
            Damaged("a worksheet does not start where the workbook says");
        // The depth counts nested BOF and EOF pairs, so the EOF of an embedded substream does not
        // end the worksheet.
        int depth = 1;
        while (depth > 0) {
            if (!reader.Next(record))
                Damaged("a worksheet has no end");
            if (record.type == Record::Bof)
                ++depth;
            else if (record.type == Record::Eof)
                --depth;
            else if (depth == 1) // an embedded chart's records are the chart's
                Take(record, reader);
        }
    }

private:
    void Take(const RecordView& record, RecordReader& reader)
    {
        const std::string& d = record.data;
        switch (record.type) {
        case Record::Dimension:
            // Its size is fixed, in the older form or BIFF8's: one that is off means the records
            // no longer line up.
            if (d.size() != 10 && d.size() != 14)
                Damaged("a worksheet's dimension has the wrong size");
            break;
        case Record::Number: {
            // A NUMBER record holds its row at 0, column at 2, XF at 4 and an 8-byte double at 6.
            const std::string& whole = Whole(record, reader, 14);
            Add(whole, U16(whole, 2), U16(whole, 4)).value = NumberValue(Bytes::F64(whole, 6));
            break;
        }
        case Record::Rk: {
            const std::string& whole = Whole(record, reader, 10);
            Add(whole, U16(whole, 2), U16(whole, 4)).value = NumberValue(RkValue(U32(whole, 6)));
            break;
        }
        case Record::MulRk: {
            // A MULRK record holds the row, the first column, then one 6-byte XF and RK pair per
            // cell, and the last column in its final 2 bytes. At least one pair is needed: 18
            // bytes give 2 cells, so a run from column 3 must end at column 4.
            if (d.size() < 12 || (d.size() - 6) % 6 != 0)
                Damaged("a cell run has the wrong size");
            const std::size_t count = (d.size() - 6) / 6;
            const std::size_t first = U16(d, 2);
            if (U16(d, d.size() - 2) != first + count - 1)
                Damaged("a cell run lies outside the sheet");
            for (std::size_t i = 0; i < count; ++i)
                Add(d, first + i, U16(d, 4 + 6 * i)).value = NumberValue(RkValue(U32(d, 6 + 6 * i)));
            break;
        }
        case Record::Label:
        case Record::RString: {
            // The formatting runs after an RSTRING's text change nothing read.
            Need(d, 9);
            std::vector<std::string> pieces{d};
            reader.TakeContinuations(pieces);
            std::size_t piece = 0;
            std::size_t at = 6;
            const std::wstring text = ReadUnicodeString(pieces, piece, at, true);
            SetText(Add(d, U16(d, 2), U16(d, 4)), text);
            break;
        }
        case Record::LabelSst: {
            const std::string& whole = Whole(record, reader, 10);
            // An index past the strings of a table that ended early reads as an empty cell.
            if (const std::uint32_t index = U32(whole, 6); index < strings_.size())
                SetText(Add(whole, U16(whole, 2), U16(whole, 4)), strings_[index]);
            break;
        }
        case Record::BoolErr: {
            const std::string& whole = Whole(record, reader, 8);
            Add(whole, U16(whole, 2), U16(whole, 4)).value = BoolErrValue(whole[6], whole[7] != 0);
            break;
        }
        case Record::Formula:
        case Record::Formula3:
        case Record::Formula4: {
            const std::string& whole = Whole(record, reader, 14);
            // The cell's index is kept rather than a reference, because later cells can reallocate
            // the vector.
            const std::size_t index = book_.cells.size();
            Cell& value = Add(whole, U16(whole, 2), U16(whole, 4)).value;
            // Any pending STRING belongs only to the formula just before it, so a new formula
            // drops the old claim.
            pendingString_.reset();
            // The value 0xFFFF in bytes 12 and 13 marks a result that is not a number. Its type is
            // then in byte 6 and its value in byte 8.
            if (U16(whole, 12) != 0xFFFF) {
                value = NumberValue(Bytes::F64(whole, 6));
                break;
            }
            switch (static_cast<unsigned char>(whole[6])) {
            case 0: pendingString_ = index; break; // its text is in the STRING record that follows
            case 1: value = BoolErrValue(whole[8], false); break;
            case 2: value = BoolErrValue(whole[8], true); break;
            default: break; // an empty text
            }
            break;
        }
        case Record::String: {
            // A STRING record that follows no string-valued formula is ignored.
            if (!pendingString_)
                break;
            std::vector<std::string> pieces{d};
            reader.TakeContinuations(pieces);
            std::size_t piece = 0;
            std::size_t at = 0;
            SetText(book_.cells[*pendingString_], ReadUnicodeString(pieces, piece, at, true));
            pendingString_.reset();
            break;
        }
        default: break;
        }
    }

    // A cell whose record starts with its row, column and XF in `d`.
    SheetCell& Add(const std::string& d, std::size_t column, std::uint16_t xf)
    {
        // Rows come from a 16-bit field and need no check; only the column and the cell count are
        // bounded.
        if (column >= static_cast<std::size_t>(Limits::XlsColumns))
            Damaged("a cell lies outside the sheet");
        if (book_.cells.size() >= Limits::Cells)
            throw Error(Problem::TooLarge, "the worksheet holds more cells than the program reads");
        SheetCell& cell = book_.cells.emplace_back();
        cell.row = U16(d, 0);
        cell.column = static_cast<std::uint16_t>(column);
        cell.xf = xf;
        return cell;
    }

    // The data of a cell record of at least `size` bytes. Some writers cut a record short and
    // carry the rest in the CONTINUE records that follow; other readers join them.
    const std::string& Whole(const RecordView& record, RecordReader& reader, std::size_t size)
    {
        // A record that is already long enough is returned as it is. The joined copy in joined_ is
        // valid only until the next call.
        if (record.data.size() >= size)
            return record.data;
        std::vector<std::string> pieces{record.data};
        reader.TakeContinuations(pieces);
        joined_.clear();
        for (const std::string& piece : pieces)
            joined_ += piece;
        Need(joined_, size);
        return joined_;
    }

    // Text is bounded over the sheet: one long shared string could be in every cell.
    void SetText(SheetCell& cell, const std::wstring& text)
    {
        // The count covers every cell's text, so a shared string repeated in many cells counts
        // once per cell.
        textCharacters_ += text.size();
        if (textCharacters_ > Limits::TextCharacters)
            throw Error(Problem::TooLarge, "the worksheet holds more text than the program reads");
        cell.value.kind = Cell::Kind::Text;
        cell.value.text = text;
    }

    const std::vector<std::wstring>& strings_;
    Workbook& book_;
    std::size_t textCharacters_ = 0;
    std::string joined_;
    // The formula cell whose text the next STRING record holds.
    std::optional<std::size_t> pendingString_;
};

} // namespace

bool RecordReader::Next(RecordView& record)
{
    // Fewer than 4 bytes left count as the end, with no error. A record whose 16-bit size runs
    // past the stream is Damaged.
    if (at_ + 4 > stream_.size())
        return false;
    record.type = U16(stream_, at_);
    const std::size_t size = U16(stream_, at_ + 2);
    if (at_ + 4 + size > stream_.size())
        Damaged("a record runs past the end of the stream");
    record.offset = at_;
    record.data.assign(stream_, at_ + 4, size);
    at_ += 4 + size;
    return true;
}

void RecordReader::TakeContinuations(std::vector<std::string>& pieces)
{
    RecordView next;
    // The type is looked at before Next, so a record that is not CONTINUE stays for the caller's
    // next read.
    while (at_ + 4 <= stream_.size() && U16(stream_, at_) == Record::Continue && Next(next)) {
        // Some writers leave an empty one, which carries nothing.
        if (!next.data.empty())
            pieces.push_back(std::move(next.data));
    }
}

void AppendRecord(std::string& out, std::uint16_t type, const std::string& data)
{
    // The header is written as Next reads it: a 2-byte type, then a 2-byte size, then the data.
    Bytes::Put16(out, type);
    Bytes::Put16(out, static_cast<unsigned>(data.size()));
    out += data;
}

std::wstring ReadUnicodeString(const std::vector<std::string>& pieces, std::size_t& piece, std::size_t& at,
                               bool lengthIn16Bits)
{
    // Only before a header field does reaching the end of a piece move on to the next piece. The
    // characters handle the move between pieces themselves.
    auto header = [&](std::size_t size) {
        if (piece < pieces.size() && at == pieces[piece].size()) {
            ++piece;
            at = 0;
        }
        if (piece >= pieces.size() || at + size > pieces[piece].size())
            Damaged("a string is cut short");
    };
    // The length is 16 bits wide in BIFF8 cell and table strings and 8 bits otherwise, and it is
    // followed by the flags byte.
    header(lengthIn16Bits ? 3 : 2);
    const std::string* data = &pieces[piece];
    std::size_t count = lengthIn16Bits ? U16(*data, at) : static_cast<unsigned char>((*data)[at]);
    at += lengthIn16Bits ? 2 : 1;
    unsigned flags = static_cast<unsigned char>((*data)[at++]);
    std::size_t runs = 0;
    std::size_t extension = 0;
    // Flag 0x08 adds a count of formatting runs, and 0x04 adds the size of a phonetic block. Both
    // are skipped after the characters.
    if (flags & 0x08) {
        header(2);
        runs = U16(pieces[piece], at);
        at += 2;
    }
    if (flags & 0x04) {
        header(4);
        extension = U32(pieces[piece], at);
        at += 4;
    }
    std::vector<std::uint16_t> units;
    units.reserve(count);
    while (units.size() < count) {
        data = &pieces[piece];
        const std::size_t width = flags & 0x01 ? 2 : 1;
        // The new piece's flags can switch the width. With 1 byte left and 16-bit characters, that
        // byte is dropped and reading goes on in the next piece.
        if (at + width > data->size()) {
            // The characters go on in the next record, which opens with its own flags byte; a
            // byte left over, half a character, is passed over.
            ++piece;
            at = 0;
            if (piece >= pieces.size() || pieces[piece].empty())
                Damaged("a string is cut short");
            flags = static_cast<unsigned char>(pieces[piece][at++]);
            continue;
        }
        units.push_back(width == 2 ? U16(*data, at) : static_cast<unsigned char>((*data)[at]));
        at += width;
    }
    // Formatting runs and phonetic text follow the characters; they change nothing read here.
    std::size_t skip = runs * 4 + extension;
    while (skip > 0) {
        if (piece >= pieces.size())
            Damaged("a string's formatting is cut short");
        const std::size_t left = pieces[piece].size() - at;
        if (skip <= left) {
            at += skip;
            break;
        }
        skip -= left;
        ++piece;
        at = 0;
    }
    return FromUtf16(units);
}

std::vector<std::wstring> ReadStringTable(const std::vector<std::string>& pieces)
{
    if (pieces[0].size() < 8)
        Damaged("the string table is cut short");
    // The count at offset 4 is the number of strings in the table, and they start at offset 8.
    const std::uint32_t count = U32(pieces[0], 4);
    std::vector<std::wstring> strings;
    std::size_t piece = 0;
    std::size_t at = 8;
    auto atEnd = [&] {
        while (piece < pieces.size() && at == pieces[piece].size()) {
            ++piece;
            at = 0;
        }
        return piece == pieces.size();
    };
    // Reading stops at that count or at the end of the pieces, whichever comes first. A table cut
    // short therefore yields fewer strings.
    for (std::uint32_t i = 0; i < count && !atEnd(); ++i) {
        if (strings.size() >= Limits::SharedStrings)
            throw Error(Problem::TooLarge, "the workbook holds more strings than the program reads");
        strings.push_back(ReadUnicodeString(pieces, piece, at, true));
    }
    return strings;
}

Workbook Scan(const std::string& stream)
{
    Workbook result;
    RecordReader reader(stream);
    RecordView record;
    if (!reader.Next(record) || record.type != Record::Bof || record.data.size() < 4)
        Damaged("the workbook stream does not start with a BOF record");
    result.version = U16(record.data, 0);
    // For any other version only the version is filled in, and no cells are read.
    if (result.version != Biff8Version)
        return result;

    std::map<int, std::wstring> formats;
    std::vector<int> xfFormatIds;
    std::vector<std::wstring> strings;
    std::optional<std::size_t> sheetOffset;
    while (reader.Next(record) && record.type != Record::Eof) {
        const std::string& d = record.data;
        switch (record.type) {
        // Reading stops at an encrypted workbook, since nothing after FILEPASS is read as plain
        // records.
        case Record::FilePass: result.encrypted = true; return result;
        case Record::DateMode:
            Need(d, 2);
            result.date1904 = U16(d, 0) == 1;
            break;
        case Record::Format:
            if (d.size() >= 5)
                formats[U16(d, 0)] = FormatCode(d);
            break;
        case Record::Xf:
            Need(d, 4);
            // The XF records come in index order, so XF number i takes xfFormatIds[i]. The format
            // index is at offset 2.
            xfFormatIds.push_back(U16(d, 2));
            break;
        case Record::Sst: {
            std::vector<std::string> pieces{d};
            reader.TakeContinuations(pieces);
            strings = ReadStringTable(pieces);
            break;
        }
        case Record::BoundSheet:
            Need(d, 6);
            // Worksheets only: macro sheets, charts and modules are not data.
            if (!sheetOffset && static_cast<unsigned char>(d[5]) == 0)
                sheetOffset = U32(d, 0);
            break;
        default: break;
        }
    }
    // Formats are matched after the loop, so the order of the FORMAT and XF records does not
    // matter. An id with no FORMAT record takes BuiltInFormat.
    for (const int id : xfFormatIds) {
        const auto custom = formats.find(id);
        result.xfFormats.push_back(custom != formats.end() ? custom->second : BuiltInFormat(id));
    }
    // A workbook with no worksheet comes back with hasWorksheet false and no cells.
    if (!sheetOffset)
        return result;
    result.hasWorksheet = true;
    SheetReader(strings, result).Read(stream, *sheetOffset);
    return result;
}

} // namespace Spreadsheet::Biff
