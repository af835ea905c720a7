#include "app/phonebook/spreadsheet/XlsReader.h"

#include <cerrno>
#include <filesystem>
#include <freexl.h>
#include <memory>
#include <unistd.h>

#include "app/phonebook/spreadsheet/Biff.h"
#include "app/phonebook/spreadsheet/CompoundFile.h"
#include "app/phonebook/spreadsheet/Limits.h"
#include "app/phonebook/spreadsheet/SpreadsheetError.h"
#include "util/StringOp.h"

namespace Spreadsheet {
namespace {

using Util::Text::StringOp::FromUTF8;

struct FreexlCloser {
    void operator()(const void* handle) const { freexl_close(handle); }
};
using FreexlHandle = std::unique_ptr<const void, FreexlCloser>;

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

// libfreexl reading the plain values of a workbook from a copy of the engine's making
// (Biff::FreexlCopy): a container it cannot overrun, records it cannot misread.
class PlainValues {
public:
    explicit PlainValues(const Biff::Workbook& workbook)
        : file_(CompoundFile::Write(L"Workbook", Biff::FreexlCopy(workbook)))
    {
        const void* raw = nullptr;
        const int opened = freexl_open(file_.Path().c_str(), &raw);
        handle_.reset(raw);
        if (opened != FREEXL_OK)
            Broken(opened);
        if (const int selected = freexl_select_active_worksheet(raw, 0); selected != FREEXL_OK)
            Broken(selected);
    }

    // The value of the n-th plain cell.
    Cell Value(std::uint32_t n) const
    {
        FreeXL_CellValue value{};
        if (const int got = freexl_get_cell_value(handle_.get(), n / Biff::PlainPerRow,
                                                  static_cast<unsigned short>(n % Biff::PlainPerRow), &value);
            got != FREEXL_OK)
            Broken(got);
        Cell cell;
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
        default: break;
        }
        return cell;
    }

private:
    TemporaryFile file_;
    FreexlHandle handle_;
};

} // namespace

std::optional<SheetData> ReadXls(const CompoundFile::Reader& container)
{
    // A BIFF8 workbook lives in "Workbook"; some writers name it "Book", as Excel 5.0/95 did.
    std::optional<std::string> stream = container.Stream(L"Workbook");
    if (!stream)
        stream = container.Stream(L"Book");
    if (!stream)
        throw Error(Problem::NotSpreadsheet, "the file is an office document, not a workbook");
    Biff::Workbook workbook = Biff::Scan(*stream);
    // Only a workbook the spreadsheet programs encrypted without a password of its own is read.
    if (workbook.encrypted)
        workbook = Biff::Scan(Biff::DecryptWithDefaultPassword(*stream));
    if (workbook.version != Biff::Biff8Version)
        throw Error(Problem::Unsupported, "workbooks of Excel 5.0/95 and older are not supported; save it as .xls");
    if (!workbook.hasWorksheet)
        return std::nullopt;

    std::optional<PlainValues> plain;
    if (!workbook.plainRecords.empty())
        plain.emplace(workbook);
    SheetData sheet;
    sheet.date1904 = workbook.date1904;
    // One format-table entry per XF, so a cell's XF index is its format index (shifted past General).
    for (const std::wstring& code : workbook.xfFormats)
        sheet.formats.push_back(code);
    std::uint32_t nextPlain = 0;
    for (Biff::SheetCell& placed : workbook.cells) {
        Cell cell = placed.plain ? plain->Value(nextPlain++) : std::move(placed.value);
        cell.format = placed.xf < workbook.xfFormats.size() ? placed.xf + 1 : 0;
        if (cell.kind == Cell::Kind::Empty || (cell.kind == Cell::Kind::Text && cell.text.empty())) {
            sheet.Erase(placed.row + 1, placed.column + 1);
            continue;
        }
        if (sheet.TextCharacters() + cell.text.size() > Limits::TextCharacters)
            throw Error(Problem::TooLarge, "the worksheet holds more text than the program reads");
        sheet.Set(placed.row + 1, placed.column + 1, std::move(cell));
    }
    return sheet;
}

} // namespace Spreadsheet
