#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

// Bytes of .xls workbooks for the engine tests: records of a BIFF8 workbook stream changed in
// place, and compound files made of given streams.
namespace BiffTest {

std::uint16_t Get16(const std::string& bytes, size_t at);
std::uint32_t Get32(const std::string& bytes, size_t at);
void Set16(std::string& bytes, size_t at, unsigned value);
void Set32(std::string& bytes, size_t at, std::uint32_t value);

// A record: type, size, data.
std::string Record(std::uint16_t type, const std::string& data);
// A cell record's data: row, column, XF (all 0-based), then the value's bytes.
std::string CellData(unsigned row, unsigned column, unsigned xf, const std::string& value);
std::string NumberRecord(unsigned row, unsigned column, unsigned xf, double number);

// The offset of the first record of `type` at or after `from`, walking record by record.
size_t FindRecord(const std::string& stream, std::uint16_t type, size_t from = 0);
// Replaces `erase` bytes at `at` with `insert`, moving the sheets' offsets in the BOUNDSHEET
// records along.
void Splice(std::string& stream, size_t at, size_t erase, const std::string& insert);
// The EOF record that ends the first sheet.
size_t FirstSheetEnd(const std::string& stream);

// The stream "Workbook" of an .xls file.
std::string WorkbookStream(const std::filesystem::path& path);

// Every row of the used area of the first worksheet, through ExcelWorkbook (by value) or
// WpsWorkbook (as displayed). Throws Spreadsheet::Error.
enum class Through { Excel, Wps };
using Rows = std::vector<std::vector<std::wstring>>;
Rows ReadAll(const std::filesystem::path& path, Through holder);

// A compound file of one or two streams, each at least 4096 bytes long (none in the mini
// stream); a second stream's name sorts after the first one's (shorter, or the same length and
// later in upper case).
std::string Container(const std::vector<std::pair<std::string, std::string>>& streams);

// A workbook stream of one worksheet holding `sheetRecords`, with one XF, of the General format.
std::string SmallWorkbook(const std::string& sheetRecords);

// A compound file whose one stream "Workbook", shorter than 4096 bytes, lies in the mini stream
// at the end of the file, as some writers store it: the last sector is not padded, so the file
// ends with the stream's last byte.
std::string UnpaddedContainer(const std::string& stream);

} // namespace BiffTest
