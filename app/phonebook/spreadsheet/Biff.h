#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/phonebook/spreadsheet/Cell.h"

// Records of a BIFF8 workbook stream, the format inside an .xls container.
namespace Spreadsheet::Biff {

namespace Record {
constexpr std::uint16_t Formula = 0x0006;
constexpr std::uint16_t Eof = 0x000A;
constexpr std::uint16_t DateMode = 0x0022;
constexpr std::uint16_t FilePass = 0x002F;
constexpr std::uint16_t Font = 0x0031;
constexpr std::uint16_t Continue = 0x003C;
constexpr std::uint16_t Window1 = 0x003D;
constexpr std::uint16_t CodePage = 0x0042;
constexpr std::uint16_t ColInfo = 0x007D;
constexpr std::uint16_t BoundSheet = 0x0085;
constexpr std::uint16_t MulRk = 0x00BD;
constexpr std::uint16_t MulBlank = 0x00BE;
constexpr std::uint16_t RString = 0x00D6;
constexpr std::uint16_t Xf = 0x00E0;
constexpr std::uint16_t Sst = 0x00FC;
constexpr std::uint16_t LabelSst = 0x00FD;
constexpr std::uint16_t ExtSst = 0x00FF;
constexpr std::uint16_t Dimension = 0x0200;
constexpr std::uint16_t Blank = 0x0201;
constexpr std::uint16_t Number = 0x0203;
constexpr std::uint16_t Label = 0x0204;
constexpr std::uint16_t Row = 0x0208;
constexpr std::uint16_t BoolErr = 0x0205;
constexpr std::uint16_t String = 0x0207;
constexpr std::uint16_t Window2 = 0x023E;
constexpr std::uint16_t Rk = 0x027E;
constexpr std::uint16_t Style = 0x0293;
constexpr std::uint16_t Format = 0x041E;
constexpr std::uint16_t Bof = 0x0809;
} // namespace Record

// Largest data part of one record.
constexpr std::size_t MaxRecordData = 8224;
constexpr std::uint16_t Biff8Version = 0x0600;
constexpr std::uint16_t BofGlobals = 0x0005;
constexpr std::uint16_t BofWorksheet = 0x0010;

struct RecordView {
    std::uint16_t type = 0;
    std::size_t offset = 0; // of the record header in the stream
    std::string data;
};

// Walks the records of a stream in order; throws Error(Problem::Damaged) on a record that runs
// past the end.
class RecordReader {
public:
    explicit RecordReader(const std::string& stream, std::size_t offset = 0) : stream_(stream), at_(offset) {}
    bool Next(RecordView& record);
    // Appends the data of the CONTINUE records that follow to `pieces` and moves past them.
    void TakeContinuations(std::vector<std::string>& pieces);

private:
    const std::string& stream_;
    std::size_t at_;
};

// A text of the BIFF8 string forms; `at` moves past it. Continuation records start a new piece
// of the characters with a flags byte of its own, so the pieces of a string that runs over
// several records are handed in `pieces`, the first piece holding the string's header.
std::wstring ReadUnicodeString(const std::vector<std::string>& pieces, std::size_t& piece, std::size_t& at,
                               bool lengthIn16Bits);

// The strings of the shared-string table, from the SST record's data and its continuations.
// Throws Error(Problem::Damaged) when a string it announces is not there, and
// Error(Problem::TooLarge) past Limits::SharedStrings strings.
std::vector<std::wstring> ReadStringTable(const std::vector<std::string>& pieces);

// What libfreexl leaves out of a BIFF8 workbook, read from the stream itself.
struct Supplement {
    bool biff8 = false;
    bool encrypted = false;
    bool date1904 = false;
    std::wstring firstWorksheet; // its name; empty when the workbook has none
    // Cells that the sheets' DIMENSION records claim, added over all sheets: libfreexl sets
    // aside memory for each of them when it opens the workbook.
    std::uint64_t claimedCells = 0;
    // The number format code of each XF (cell style) in order.
    std::vector<std::wstring> xfFormats;
    // The first worksheet's cells by 0-based (row, column): each cell's XF, and the value of the
    // cells that libfreexl does not give (formula results, booleans, errors).
    std::map<std::pair<int, int>, int> cellXf;
    std::map<std::pair<int, int>, Cell> values;
    // The string table, and the first worksheet's cells that show one of its strings by index:
    // libfreexl misreads a string that runs over more than one continuation.
    std::vector<std::wstring> strings;
    std::map<std::pair<int, int>, std::uint32_t> stringCells;
};

Supplement Scan(const std::string& stream);

// The records of a BIFF8 stream that libfreexl reads values from (formats, cell styles,
// worksheets and their value cells), each checked against its format, laid out anew with sheet
// offsets of their own, and a string table of as many placeholders as the workbook's (Scan
// gives the texts); everything else is left out. libfreexl trusts what it reads, so it only ever
// gets this copy. Throws Error(Problem::Damaged) on a record that does not hold together.
std::string CleanCopy(const std::string& stream);

} // namespace Spreadsheet::Biff
