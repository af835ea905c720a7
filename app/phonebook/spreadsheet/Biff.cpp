#include "app/phonebook/spreadsheet/Biff.h"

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
    if (data.size() < size)
        Damaged("a record is shorter than its content");
}

std::wstring ErrorText(unsigned code)
{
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

// The cells a sheet's DIMENSION record claims (last row times last column); 0 when it has none
// before its first cell.
std::uint64_t ClaimedCells(const std::string& stream, std::size_t offset)
{
    RecordReader reader(stream, offset);
    RecordView record;
    if (!reader.Next(record) || record.type != Record::Bof)
        Damaged("a sheet does not start where the workbook says");
    while (reader.Next(record) && record.type != Record::Eof && record.type != Record::Bof) {
        if (record.type == Record::Dimension) {
            Need(record.data, 12);
            return static_cast<std::uint64_t>(U32(record.data, 4)) * U16(record.data, 10);
        }
    }
    return 0;
}

} // namespace

bool RecordReader::Next(RecordView& record)
{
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
    RecordReader ahead(stream_, at_);
    RecordView next;
    while (ahead.Next(next) && next.type == Record::Continue) {
        pieces.push_back(std::move(next.data));
        at_ = ahead.at_;
    }
}

std::wstring ReadUnicodeString(const std::vector<std::string>& pieces, std::size_t& piece, std::size_t& at,
                               bool lengthIn16Bits)
{
    auto header = [&](std::size_t size) {
        if (piece < pieces.size() && at == pieces[piece].size()) {
            ++piece;
            at = 0;
        }
        if (piece >= pieces.size() || at + size > pieces[piece].size())
            Damaged("a string is cut short");
    };
    header(lengthIn16Bits ? 3 : 2);
    const std::string* data = &pieces[piece];
    std::size_t count = lengthIn16Bits ? U16(*data, at) : static_cast<unsigned char>((*data)[at]);
    at += lengthIn16Bits ? 2 : 1;
    unsigned flags = static_cast<unsigned char>((*data)[at++]);
    std::size_t runs = 0;
    std::size_t extension = 0;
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
        if (at >= pieces[piece].size()) {
            // The characters go on in the next record, which opens with its own flags byte.
            ++piece;
            at = 0;
            if (piece >= pieces.size() || pieces[piece].empty())
                Damaged("a string is cut short");
            flags = static_cast<unsigned char>(pieces[piece][at++]);
        }
        data = &pieces[piece];
        if (flags & 0x01) {
            if (at + 2 > data->size())
                Damaged("a string is cut inside a character");
            units.push_back(U16(*data, at));
            at += 2;
        } else {
            units.push_back(static_cast<unsigned char>((*data)[at++]));
        }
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
    const std::uint32_t count = U32(pieces[0], 4);
    std::vector<std::wstring> strings;
    std::size_t piece = 0;
    std::size_t at = 8;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (strings.size() >= Limits::SharedStrings)
            throw Error(Problem::TooLarge, "the workbook holds more strings than the program reads");
        strings.push_back(ReadUnicodeString(pieces, piece, at, true));
    }
    return strings;
}

Supplement Scan(const std::string& stream)
{
    Supplement result;
    RecordReader reader(stream);
    RecordView record;
    if (!reader.Next(record) || record.type != Record::Bof || record.data.size() < 4)
        return result;
    result.biff8 = U16(record.data, 0) == Biff8Version;
    if (!result.biff8)
        return result;

    std::map<int, std::wstring> formats;
    std::vector<int> xfFormatIds;
    std::vector<std::size_t> sheetOffsets;
    std::size_t firstSheetOffset = 0;
    while (reader.Next(record) && record.type != Record::Eof) {
        const std::string& d = record.data;
        switch (record.type) {
        case Record::FilePass: result.encrypted = true; return result;
        case Record::DateMode:
            Need(d, 2);
            result.date1904 = U16(d, 0) == 1;
            break;
        case Record::Format: {
            Need(d, 2);
            std::size_t piece = 0;
            std::size_t at = 2;
            formats[U16(d, 0)] = ReadUnicodeString({d}, piece, at, true);
            break;
        }
        case Record::Xf:
            Need(d, 4);
            xfFormatIds.push_back(U16(d, 2));
            break;
        case Record::Sst: {
            std::vector<std::string> pieces{d};
            reader.TakeContinuations(pieces);
            result.strings = ReadStringTable(pieces);
            break;
        }
        case Record::BoundSheet: {
            Need(d, 8);
            sheetOffsets.push_back(U32(d, 0));
            // Worksheets only: macro sheets, charts and modules are not data.
            if (result.firstWorksheet.empty() && static_cast<unsigned char>(d[5]) == 0) {
                std::size_t piece = 0;
                std::size_t at = 6;
                result.firstWorksheet = ReadUnicodeString({d}, piece, at, false);
                firstSheetOffset = U32(d, 0);
            }
            break;
        }
        default: break;
        }
    }
    for (const std::size_t offset : sheetOffsets)
        result.claimedCells += ClaimedCells(stream, offset);
    for (const int id : xfFormatIds) {
        const auto custom = formats.find(id);
        result.xfFormats.push_back(custom != formats.end() ? custom->second : BuiltInFormat(id));
    }
    if (result.firstWorksheet.empty())
        return result;

    RecordReader sheet(stream, firstSheetOffset);
    if (!sheet.Next(record) || record.type != Record::Bof)
        Damaged("a worksheet does not start where the workbook says");
    int depth = 1;
    std::pair<int, int> pendingString{-1, -1};
    while (depth > 0 && sheet.Next(record)) {
        const std::string& d = record.data;
        auto cell = [&]() {
            Need(d, 6);
            const std::pair<int, int> at{U16(d, 0), U16(d, 2)};
            result.cellXf[at] = U16(d, 4);
            return at;
        };
        switch (record.type) {
        case Record::Bof: ++depth; break;
        case Record::Eof: --depth; break;
        case Record::Number:
        case Record::Rk:
        case Record::Label:
        case Record::RString: cell(); break;
        case Record::LabelSst: {
            const auto at = cell();
            Need(d, 10);
            if (const std::uint32_t index = U32(d, 6); index < result.strings.size())
                result.stringCells[at] = index;
            break;
        }
        case Record::MulRk: {
            Need(d, 6);
            const int row = U16(d, 0);
            const int first = U16(d, 2);
            for (std::size_t i = 0; 4 + 6 * i + 6 <= d.size() - 2; ++i)
                result.cellXf[{row, first + static_cast<int>(i)}] = U16(d, 4 + 6 * i);
            break;
        }
        case Record::BoolErr: {
            const auto at = cell();
            Need(d, 8);
            Cell value;
            if (d[7] != 0) {
                value.kind = Cell::Kind::Error;
                value.text = ErrorText(static_cast<unsigned char>(d[6]));
            } else {
                value.kind = Cell::Kind::Boolean;
                value.number = d[6] != 0 ? 1 : 0;
            }
            result.values[at] = value;
            break;
        }
        case Record::Formula: {
            const auto at = cell();
            Need(d, 14);
            Cell value;
            if (U16(d, 12) != 0xFFFF) {
                value.kind = Cell::Kind::Number;
                value.number = Bytes::F64(d, 6);
            } else {
                switch (static_cast<unsigned char>(d[6])) {
                case 0:
                    pendingString = at;
                    value.kind = Cell::Kind::Text;
                    break;
                case 1:
                    value.kind = Cell::Kind::Boolean;
                    value.number = d[8] != 0 ? 1 : 0;
                    break;
                case 2:
                    value.kind = Cell::Kind::Error;
                    value.text = ErrorText(static_cast<unsigned char>(d[8]));
                    break;
                default: break;
                }
            }
            result.values[at] = value;
            break;
        }
        case Record::String: {
            if (pendingString.first < 0)
                break;
            std::vector<std::string> pieces{d};
            sheet.TakeContinuations(pieces);
            std::size_t piece = 0;
            std::size_t at = 0;
            result.values[pendingString].text = ReadUnicodeString(pieces, piece, at, true);
            pendingString = {-1, -1};
            break;
        }
        default: break;
        }
    }
    return result;
}

} // namespace Spreadsheet::Biff
