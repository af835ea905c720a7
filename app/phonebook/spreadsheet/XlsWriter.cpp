#include "app/phonebook/spreadsheet/XlsWriter.h"

#include <bit>
#include <string_view>

#include "app/phonebook/spreadsheet/Biff.h"
#include "app/phonebook/spreadsheet/ByteOrder.h"
#include "app/phonebook/spreadsheet/CompoundFile.h"
#include "app/phonebook/spreadsheet/SpreadsheetError.h"

namespace Spreadsheet::Xls {
namespace {

using Bytes::Put16;
using Bytes::Put32;
using Bytes::Put8;
using Biff::AppendRecord;
namespace Record = Biff::Record;

constexpr std::uint16_t FontHeight = 220; // twips: 11 points
constexpr std::uint16_t NormalWeight = 400;
constexpr std::uint16_t BoldWeight = 700;
constexpr std::uint16_t TextFormat = 49;
constexpr std::uint16_t Utf16CodePage = 1200;
// The index of the string table holds at most this many buckets of at least eight strings.
constexpr std::size_t MaxBuckets = 128;
constexpr std::size_t MinBucketStrings = 8;
constexpr int RowsPerBlock = 32;
constexpr std::uint16_t DefaultRowHeight = 0x00FF; // the sheet's default height
constexpr std::uint32_t DefaultRowFlags = 0x000F0100; // XF 15, and the bit that must be set
const std::wstring FontName = L"宋体";
const std::wstring StreamName = L"Workbook";

// The UTF-16 units of a text into `units`, which is reused from text to text.
void Utf16(std::wstring_view text, std::vector<std::uint16_t>& units)
{
    units.clear();
    for (const wchar_t c : text) {
        const auto code = static_cast<std::uint32_t>(c);
        if (code >= 0x10000 && code <= 0x10FFFF) {
            units.push_back(static_cast<std::uint16_t>(0xD800 + ((code - 0x10000) >> 10)));
            units.push_back(static_cast<std::uint16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
        } else {
            units.push_back(static_cast<std::uint16_t>(code > 0xFFFF ? 0xFFFD : code));
        }
    }
}

// Appends units [from, to) as little-endian bytes.
void AppendUnits(std::string& out, const std::vector<std::uint16_t>& units, std::size_t from, std::size_t to)
{
    const std::size_t at = out.size();
    out.resize(at + 2 * (to - from));
    char* bytes = out.data() + at;
    for (std::size_t u = from; u < to; ++u) {
        *bytes++ = static_cast<char>(units[u] & 0xFF);
        *bytes++ = static_cast<char>(units[u] >> 8);
    }
}

// A record of fixed size built in place: a cell or a row of a sheet, of which there are many.
template <std::size_t Size>
class FixedRecord {
public:
    explicit FixedRecord(std::uint16_t type)
    {
        Set(0, type);
        Set(2, Size);
    }
    // A 16-bit field at `at` of the record's data.
    FixedRecord& Field(std::size_t at, unsigned value)
    {
        Set(4 + at, value);
        return *this;
    }
    void AppendTo(std::string& out) const { out.append(bytes_, sizeof bytes_); }

private:
    void Set(std::size_t at, unsigned value)
    {
        bytes_[at] = static_cast<char>(value & 0xFF);
        bytes_[at + 1] = static_cast<char>((value >> 8) & 0xFF);
    }

    char bytes_[4 + Size] = {};
};

// A short string (8-bit length) in UTF-16, as sheet and font names are stored.
std::string ShortString(const std::wstring& text)
{
    std::vector<std::uint16_t> units;
    Utf16(text, units);
    std::string out;
    Put8(out, static_cast<unsigned>(units.size()));
    Put8(out, 1);
    AppendUnits(out, units, 0, units.size());
    return out;
}

std::string Bof(std::uint16_t kind)
{
    std::string d;
    Put16(d, Biff::Biff8Version);
    Put16(d, kind);
    Put16(d, 0x0DBB); // build
    Put16(d, 0x07CC); // year
    Put32(d, 0);
    Put32(d, 0x00000006);
    return d;
}

std::string Font(std::uint16_t weight)
{
    std::string d;
    Put16(d, FontHeight);
    Put16(d, 0);
    Put16(d, 0x7FFF); // automatic colour
    Put16(d, weight);
    Put16(d, 0);
    Put8(d, 0);
    Put8(d, 0);
    Put8(d, 0x86); // GB2312 character set
    Put8(d, 0);
    return d + ShortString(FontName);
}

std::string Xf(std::uint16_t font, std::uint16_t format, bool style)
{
    std::string d;
    Put16(d, font);
    Put16(d, format);
    Put16(d, style ? 0xFFF5 : 0x0001); // locked; a style XF has no parent
    Put8(d, 0x20); // bottom aligned
    Put8(d, 0);
    Put8(d, 0);
    Put8(d, style ? 0 : 0xF8); // a cell XF says which of its parts it sets
    Put32(d, 0);
    Put32(d, 0);
    Put16(d, 0x20C0); // automatic pattern colours
    return d;
}

// Each distinct text of a workbook once, in order of first use, and the index of each cell's
// text, cell by cell in the order the sheets are written.
struct StringTable {
    std::vector<std::wstring_view> strings;
    std::vector<std::uint32_t> ofCells;
};

StringTable Strings(const Book& book)
{
    std::size_t cells = 0;
    for (const Sheet& sheet : book.sheets)
        cells += sheet.cells.size();
    StringTable table;
    table.strings.reserve(cells);
    table.ofCells.reserve(cells);
    // An open-addressing table of string indexes + 1 (0 is a free slot), at most half full: one
    // allocation in place of a node per distinct text.
    std::vector<std::uint32_t> slots(std::bit_ceil(2 * cells + 1));
    const std::size_t mask = slots.size() - 1;
    const std::hash<std::wstring_view> hash;
    for (const Sheet& sheet : book.sheets) {
        for (const auto& [at, cell] : sheet.cells) {
            const std::wstring_view text = cell.text;
            std::size_t slot = hash(text) & mask;
            while (slots[slot] != 0 && table.strings[slots[slot] - 1] != text)
                slot = (slot + 1) & mask;
            if (slots[slot] == 0) {
                table.strings.push_back(text);
                slots[slot] = static_cast<std::uint32_t>(table.strings.size());
            }
            table.ofCells.push_back(slots[slot] - 1);
        }
    }
    return table;
}

// The SST record with its continuations, and the EXTSST index of bucket starts, appended to the
// workbook stream `out`.
class SstWriter {
public:
    explicit SstWriter(std::string& out) : out_(out) {}

    void Write(const std::vector<std::wstring_view>& strings, std::uint32_t total)
    {
        std::string head;
        Put32(head, total);
        Put32(head, static_cast<std::uint32_t>(strings.size()));
        Start(Record::Sst, head);
        const std::size_t perBucket = std::max(MinBucketStrings, (strings.size() + MaxBuckets - 1) / MaxBuckets);
        std::vector<std::pair<std::size_t, std::size_t>> buckets;
        std::vector<std::uint16_t> units;
        for (std::size_t i = 0; i < strings.size(); ++i) {
            Utf16(strings[i], units);
            // The string's header and its first character stay in one record.
            if (Room() < 5)
                Start(Record::Continue, {});
            if (i % perBucket == 0)
                buckets.emplace_back(out_.size(), out_.size() - recordStart_);
            Put16(out_, static_cast<unsigned>(units.size()));
            Put8(out_, 1);
            for (std::size_t u = 0; u < units.size();) {
                const std::size_t fit = Room() / 2;
                if (fit == 0) {
                    Start(Record::Continue, std::string(1, '\x01'));
                    continue;
                }
                std::size_t end = std::min(units.size(), u + fit);
                // Never part a surrogate pair: each record's piece is read on its own.
                if (end < units.size() && end > u + 1 && units[end - 1] >= 0xD800 && units[end - 1] < 0xDC00)
                    --end;
                AppendUnits(out_, units, u, end);
                u = end;
            }
        }
        Finish();
        std::string ext;
        Put16(ext, static_cast<unsigned>(perBucket));
        for (const auto& [absolute, inRecord] : buckets) {
            Put32(ext, static_cast<std::uint32_t>(absolute));
            Put16(ext, static_cast<unsigned>(inRecord));
            Put16(ext, 0);
        }
        AppendRecord(out_, Record::ExtSst, ext);
    }

private:
    std::size_t Room() const { return Biff::MaxRecordData - (out_.size() - recordStart_ - 4); }

    void Start(std::uint16_t type, const std::string& data)
    {
        Finish();
        recordStart_ = out_.size();
        open_ = true;
        Put16(out_, type);
        Put16(out_, 0);
        out_ += data;
    }

    void Finish()
    {
        if (open_)
            Bytes::Set16(out_, recordStart_ + 2, static_cast<unsigned>(out_.size() - recordStart_ - 4));
        open_ = false;
    }

    std::string& out_;
    std::size_t recordStart_ = 0;
    bool open_ = false;
};

// Appends a sheet's substream; `strings` walks the string indexes of its cells.
void AppendSheet(std::string& out, const Sheet& sheet, bool selected, const std::uint32_t*& strings)
{
    AppendRecord(out, Record::Bof, Bof(Biff::BofWorksheet));
    for (const Column& column : sheet.columns) {
        std::string d;
        Put16(d, column.first);
        Put16(d, column.last);
        Put16(d, column.width);
        Put16(d, column.style);
        Put16(d, 0);
        Put16(d, 0);
        AppendRecord(out, Record::ColInfo, d);
    }
    int lastRow = -1;
    int firstColumn = -1;
    int lastColumn = -1;
    for (const auto& [at, cell] : sheet.cells) {
        lastRow = std::max(lastRow, at.first);
        lastColumn = std::max(lastColumn, at.second);
        firstColumn = firstColumn < 0 ? at.second : std::min(firstColumn, at.second);
    }
    std::string dimension;
    Put32(dimension, sheet.cells.empty() ? 0 : static_cast<std::uint32_t>(sheet.cells.begin()->first.first));
    Put32(dimension, static_cast<std::uint32_t>(lastRow + 1));
    Put16(dimension, static_cast<unsigned>(std::max(firstColumn, 0)));
    Put16(dimension, static_cast<unsigned>(lastColumn + 1));
    Put16(dimension, 0);
    AppendRecord(out, Record::Dimension, dimension);
    // Rows go in blocks of 32, each block's ROW records before its cells, as Excel lays them out.
    for (auto block = sheet.cells.begin(); block != sheet.cells.end();) {
        const int blockEnd = (block->first.first / RowsPerBlock + 1) * RowsPerBlock;
        auto end = block;
        while (end != sheet.cells.end() && end->first.first < blockEnd)
            ++end;
        for (auto row = block; row != end;) {
            auto next = row;
            int last = row->first.second;
            while (next != end && next->first.first == row->first.first)
                last = (next++)->first.second;
            FixedRecord<16>(Record::Row)
                .Field(0, static_cast<unsigned>(row->first.first))
                .Field(2, static_cast<unsigned>(row->first.second))
                .Field(4, static_cast<unsigned>(last + 1))
                .Field(6, DefaultRowHeight)
                .Field(12, DefaultRowFlags & 0xFFFF)
                .Field(14, DefaultRowFlags >> 16)
                .AppendTo(out);
            row = next;
        }
        for (auto cell = block; cell != end; ++cell) {
            const std::uint32_t string = *strings++;
            FixedRecord<10>(Record::LabelSst)
                .Field(0, static_cast<unsigned>(cell->first.first))
                .Field(2, static_cast<unsigned>(cell->first.second))
                .Field(4, cell->second.style)
                .Field(6, string & 0xFFFF)
                .Field(8, string >> 16)
                .AppendTo(out);
        }
        block = end;
    }
    std::string window;
    Put16(window, selected ? 0x06B6 : 0x00B6);
    Put16(window, 0);
    Put16(window, 0);
    Put32(window, 0x40); // automatic grid colour
    Put16(window, 0);
    Put16(window, 0);
    Put32(window, 0);
    AppendRecord(out, Record::Window2, window);
    AppendRecord(out, Record::Eof, {});
}

} // namespace

std::string Write(const Book& book)
{
    const StringTable table = Strings(book);
    std::size_t textUnits = 0;
    for (const std::wstring_view text : table.strings)
        textUnits += text.size();
    // Room for the records, so the stream is laid out in one buffer: a cell takes 14 bytes, a row
    // 20, a string 3 and two per character, beside a few kilobytes of settings.
    const std::size_t estimate = 8192 + 34 * table.ofCells.size() + 3 * table.strings.size() + 2 * textUnits;

    std::string stream;
    stream.reserve(estimate);
    AppendRecord(stream, Record::Bof, Bof(Biff::BofGlobals));
    std::string codePage;
    Put16(codePage, Utf16CodePage);
    AppendRecord(stream, Record::CodePage, codePage);
    std::string window;
    Put16(window, 0);
    Put16(window, 0);
    Put16(window, 0x4000);
    Put16(window, 0x2000);
    Put16(window, 0x0038);
    Put16(window, 0);
    Put16(window, 0);
    Put16(window, 1);
    Put16(window, 0x0258);
    AppendRecord(stream, Record::Window1, window);
    AppendRecord(stream, Record::DateMode, std::string(2, '\0'));
    // Font 4 does not exist in this format: the fifth record is font 5, the bold one.
    for (int i = 0; i < 4; ++i)
        AppendRecord(stream, Record::Font, Font(NormalWeight));
    AppendRecord(stream, Record::Font, Font(BoldWeight));
    for (int i = 0; i < Style::General; ++i)
        AppendRecord(stream, Record::Xf, Xf(0, 0, true));
    AppendRecord(stream, Record::Xf, Xf(0, 0, false));
    AppendRecord(stream, Record::Xf, Xf(0, TextFormat, false));
    AppendRecord(stream, Record::Xf, Xf(5, TextFormat, false));
    std::string style;
    Put16(style, 0x8000); // built-in style "Normal" on XF 0
    Put8(style, 0);
    Put8(style, 0xFF);
    AppendRecord(stream, Record::Style, style);
    std::vector<std::size_t> sheetOffsets;
    for (const Sheet& sheet : book.sheets) {
        sheetOffsets.push_back(stream.size() + 4);
        std::string d;
        Put32(d, 0);
        Put8(d, 0);
        Put8(d, 0);
        AppendRecord(stream, Record::BoundSheet, d + ShortString(sheet.name));
    }
    SstWriter(stream).Write(table.strings, static_cast<std::uint32_t>(table.ofCells.size()));
    AppendRecord(stream, Record::Eof, {});

    const std::uint32_t* strings = table.ofCells.data();
    for (std::size_t i = 0; i < book.sheets.size(); ++i) {
        Bytes::Set32(stream, sheetOffsets[i], static_cast<std::uint32_t>(stream.size()));
        AppendSheet(stream, book.sheets[i], i == 0, strings);
    }
    return CompoundFile::Write(StreamName, std::move(stream));
}

std::optional<Book> Parse(const std::string& file)
{
    try {
        const CompoundFile::Reader container(file);
        if (container.RootCount() != 1)
            return std::nullopt;
        const auto stream = container.Stream(StreamName);
        if (!stream)
            return std::nullopt;
        Biff::RecordReader reader(*stream);
        Biff::RecordView record;
        std::vector<std::wstring> strings;
        std::vector<std::pair<std::wstring, std::size_t>> sheets;
        while (reader.Next(record) && record.type != Record::Eof) {
            if (record.type == Record::BoundSheet && record.data.size() > 6) {
                std::size_t piece = 0;
                std::size_t at = 6;
                const std::wstring name = Biff::ReadUnicodeString({record.data}, piece, at, false);
                sheets.emplace_back(name, Bytes::U32(record.data, 0));
            } else if (record.type == Record::Sst && record.data.size() >= 8) {
                std::vector<std::string> pieces{record.data};
                reader.TakeContinuations(pieces);
                strings = Biff::ReadStringTable(pieces);
            }
        }
        Book book;
        for (const auto& [name, offset] : sheets) {
            Sheet sheet;
            sheet.name = name;
            Biff::RecordReader cells(*stream, offset);
            while (cells.Next(record) && record.type != Record::Eof) {
                const std::string& d = record.data;
                if (record.type == Record::ColInfo && d.size() == 12) {
                    sheet.columns.push_back({Bytes::U16(d, 0), Bytes::U16(d, 2), Bytes::U16(d, 4), Bytes::U16(d, 6)});
                } else if (record.type == Record::LabelSst && d.size() == 10) {
                    const std::uint32_t at = Bytes::U32(d, 6);
                    if (at >= strings.size())
                        return std::nullopt;
                    sheet.cells[{Bytes::U16(d, 0), Bytes::U16(d, 2)}] = {strings[at], Bytes::U16(d, 4)};
                } else if (record.type != Record::Bof && record.type != Record::Dimension &&
                           record.type != Record::Row && record.type != Record::Window2) {
                    return std::nullopt;
                }
            }
            book.sheets.push_back(std::move(sheet));
        }
        return book;
    } catch (const Error&) {
        return std::nullopt;
    }
}

} // namespace Spreadsheet::Xls
