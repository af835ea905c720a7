#include "app/phonebook/spreadsheet/XlsReader.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <freexl.h>
#include <memory>
#include <unistd.h>

#include "app/phonebook/spreadsheet/Biff.h"
#include "app/phonebook/spreadsheet/CompoundFile.h"
#include "app/phonebook/spreadsheet/DateText.h"
#include "app/phonebook/spreadsheet/Limits.h"
#include "app/phonebook/spreadsheet/SpreadsheetError.h"
#include "util/StringOp.h"

namespace Spreadsheet {
namespace {

using Util::Text::StringOp::FromUTF8;
using Util::Text::StringOp::ToUTF8;

struct FreexlCloser {
    void operator()(const void* handle) const { freexl_close(handle); }
};
using FreexlHandle = std::unique_ptr<const void, FreexlCloser>;

// Serial day numbers of the 1904 system are this much smaller.
constexpr double Days1900To1904 = 1462;

// A private file in the temporary folder, removed with the object.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::string& bytes)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kestrine-xls-XXXXXX").string();
        const int fd = mkstemp(pattern.data());
        if (fd < 0)
            throw Error(Problem::CannotRead, "no temporary copy of the workbook could be made");
        path_ = pattern;
        std::size_t written = 0;
        while (written < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            written += static_cast<std::size_t>(n);
        }
        if (::close(fd) != 0 || written != bytes.size())
            throw Error(Problem::CannotRead, "no temporary copy of the workbook could be made");
    }
    ~TemporaryFile() { unlink(path_.c_str()); }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

[[noreturn]] void Broken(int code)
{
    throw Error(Problem::Damaged, "the workbook is damaged (the .xls reader reports " + std::to_string(code) + ")");
}

// libfreexl hands dates back as text; the cell keeps its serial number so that either holder
// can show it its own way.
double SerialFromText(const char* text, bool date1904)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (std::sscanf(text, "%d-%d-%d %d:%d:%d", &year, &month, &day, &hour, &minute, &second) >= 3)
        return DateText::Serial(year, month, day, hour * 3600 + minute * 60 + second) - (date1904 ? Days1900To1904 : 0);
    if (std::sscanf(text, "%d:%d:%d", &hour, &minute, &second) == 3)
        return (hour * 3600 + minute * 60 + second) / 86400.0;
    return 0;
}

} // namespace

std::optional<SheetData> ReadXls(const CompoundFile::Reader& container)
{
    const std::optional<std::string> stream = container.Stream(L"Workbook");
    Biff::Supplement supplement;
    if (stream)
        supplement = Biff::Scan(*stream);
    if (supplement.encrypted)
        throw Error(Problem::Encrypted, "the workbook is protected by a password");
    if (!supplement.biff8)
        throw Error(Problem::Unsupported, "workbooks of Excel 5.0/95 and older are not supported; save it as .xls");
    if (supplement.firstWorksheet.empty())
        return std::nullopt;
    if (supplement.claimedCells > Limits::Cells)
        throw Error(Problem::TooLarge, "the workbook's sheets claim more cells than the program reads");

    // libfreexl trusts what it is given (a directory name longer than its field, or a record
    // whose length is off, overruns its buffers), so it reads checked records in a container of
    // our own making.
    const TemporaryFile clean(CompoundFile::Write(L"Workbook", Biff::CleanCopy(*stream)));
    const void* raw = nullptr;
    const int opened = freexl_open(clean.Path().c_str(), &raw);
    FreexlHandle handle(raw);
    if (opened != FREEXL_OK)
        Broken(opened);
    unsigned int sheets = 0;
    if (freexl_get_info(raw, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0)
        return std::nullopt;

    // The first worksheet by the workbook's own list; libfreexl is asked for it by its name.
    unsigned short index = 0;
    const std::string wanted = ToUTF8(supplement.firstWorksheet);
    for (unsigned short i = 0; i < sheets; ++i) {
        const char* name = nullptr;
        if (freexl_get_worksheet_name(raw, i, &name) == FREEXL_OK && name != nullptr && wanted == name) {
            index = i;
            break;
        }
    }
    if (const int selected = freexl_select_active_worksheet(raw, index); selected != FREEXL_OK)
        Broken(selected);
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (const int sized = freexl_worksheet_dimensions(raw, &rows, &columns); sized != FREEXL_OK)
        Broken(sized);
    if (static_cast<std::uint64_t>(rows) * columns > Limits::Cells)
        throw Error(Problem::TooLarge, "the worksheet claims more cells than the program reads");

    SheetData sheet;
    sheet.date1904 = supplement.date1904;
    // One format-table entry per XF, so a cell's XF index is its format index (shifted past General).
    for (const std::wstring& code : supplement.xfFormats)
        sheet.formats.push_back(code);
    auto formatOf = [&](int row, int column) {
        const auto xf = supplement.cellXf.find({row, column});
        return xf == supplement.cellXf.end() || xf->second >= static_cast<int>(supplement.xfFormats.size())
            ? 0
            : xf->second + 1;
    };
    for (unsigned int row = 0; row < rows; ++row) {
        for (unsigned short column = 0; column < columns; ++column) {
            Cell cell;
            cell.format = formatOf(static_cast<int>(row), column);
            FreeXL_CellValue value{};
            const int got = freexl_get_cell_value(raw, row, column, &value);
            if (got != FREEXL_OK)
                Broken(got);
            switch (value.type) {
            case FREEXL_CELL_INT:
                cell.kind = Cell::Kind::Number;
                cell.number = value.value.int_value;
                break;
            case FREEXL_CELL_DOUBLE:
                cell.kind = Cell::Kind::Number;
                cell.number = value.value.double_value;
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
                cell.kind = Cell::Kind::Text;
                cell.text = FromUTF8(value.value.text_value != nullptr ? value.value.text_value : "");
                break;
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                cell.kind = Cell::Kind::Number;
                cell.number = SerialFromText(value.value.text_value != nullptr ? value.value.text_value : "",
                                             supplement.date1904);
                break;
            default: break;
            }
            // What libfreexl reads as a plain number or leaves out, the stream tells better.
            if (const auto known = supplement.values.find({static_cast<int>(row), column});
                known != supplement.values.end()) {
                const int format = cell.format;
                cell = known->second;
                cell.format = format;
            }
            if (const auto shared = supplement.stringCells.find({static_cast<int>(row), column});
                shared != supplement.stringCells.end()) {
                cell.kind = Cell::Kind::Text;
                cell.text = supplement.strings[shared->second];
            }
            if (cell.kind == Cell::Kind::Empty || (cell.kind == Cell::Kind::Text && cell.text.empty()))
                continue;
            if (sheet.TextCharacters() + cell.text.size() > Limits::TextCharacters)
                throw Error(Problem::TooLarge, "the worksheet holds more text than the program reads");
            sheet.Set(static_cast<int>(row) + 1, column + 1, std::move(cell));
        }
    }
    return sheet;
}

} // namespace Spreadsheet
