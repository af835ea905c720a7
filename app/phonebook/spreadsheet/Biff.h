#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/phonebook/spreadsheet/Cell.h"

// Records of a BIFF8 workbook stream, the format inside an .xls container.
namespace Spreadsheet::Biff {

namespace Record {
constexpr std::uint16_t Formula = 0x0006;
// Older numbers of FORMULA that some writers still give it in a BIFF8 stream.
constexpr std::uint16_t Formula3 = 0x0206;
constexpr std::uint16_t Formula4 = 0x0406;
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
constexpr std::uint16_t RString = 0x00D6;
constexpr std::uint16_t Xf = 0x00E0;
constexpr std::uint16_t Sst = 0x00FC;
constexpr std::uint16_t LabelSst = 0x00FD;
constexpr std::uint16_t ExtSst = 0x00FF;
constexpr std::uint16_t Dimension = 0x0200;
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

// Appends a record of `type` holding `data` to `out`.
void AppendRecord(std::string& out, std::uint16_t type, const std::string& data);

// A text of the BIFF8 string forms; `at` moves past it. Continuation records start a new piece
// of the characters with a flags byte of its own, so the pieces of a string that runs over
// several records are handed in `pieces`, the first piece holding the string's header. A byte
// left over at the end of a piece, half of a 16-bit character, is passed over, as other
// readers do.
std::wstring ReadUnicodeString(const std::vector<std::string>& pieces, std::size_t& piece, std::size_t& at,
                               bool lengthIn16Bits);

// The strings of the shared-string table, from the SST record's data and its continuations. A
// table that ends before the count it announces gives the strings it holds, as other readers
// do. Throws Error(Problem::Damaged) for a string cut short, and Error(Problem::TooLarge) past
// Limits::SharedStrings strings.
std::vector<std::wstring> ReadStringTable(const std::vector<std::string>& pieces);

// A cell of the first worksheet, 0-based, with the index of its XF (cell style).
struct SheetCell {
    std::uint16_t row = 0;
    std::uint16_t column = 0;
    std::uint16_t xf = 0;
    Cell value;
};

// A BIFF8 workbook stream as the engine reads it.
struct Workbook {
    std::uint16_t version = 0; // of the first BOF record: Biff8Version for BIFF8
    // The workbook is encrypted (it has a FILEPASS record); nothing after it is read then.
    bool encrypted = false;
    bool date1904 = false;
    bool hasWorksheet = false;
    // The number format code of each XF (cell style) in order.
    std::vector<std::wstring> xfFormats;
    // Every cell record of the first worksheet itself, in record order (a later record of the
    // same cell takes its place); those of an embedded chart or other substream are not its own.
    std::vector<SheetCell> cells;
};

// The stream of a workbook encrypted with the spreadsheet programs' built-in default password
// (Crypto::DefaultPasswordUtf16), decrypted and without its FILEPASS record: the stream as it
// was before it was encrypted. RC4 and RC4 CryptoAPI encryption are read. Throws Error:
// Encrypted when the workbook has a password of its own or an encryption not read here,
// ProtectedWithoutPassword when the default password opens an XOR obfuscation, which is not
// read, Damaged when the encryption record does not hold together.
std::string DecryptWithDefaultPassword(const std::string& stream);

// Reads the workbook's settings and its first worksheet's cells, values included. A cell record
// cut short whose rest follows in CONTINUE records is read whole. Throws Error: Damaged for
// records that do not hold together, TooLarge past Limits::Cells cells.
Workbook Scan(const std::string& stream);

} // namespace Spreadsheet::Biff
