#include "app/phonebook/spreadsheet/XlsxReader.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>

#include "app/phonebook/spreadsheet/CellText.h"
#include "app/phonebook/spreadsheet/DateText.h"
#include "app/phonebook/spreadsheet/Limits.h"
#include "app/phonebook/spreadsheet/OoxmlPackage.h"
#include "app/phonebook/spreadsheet/SpreadsheetError.h"
#include "util/StringOp.h"

namespace Spreadsheet {
namespace {

using Ooxml::Attributes;
using Util::Text::StringOp::FromUTF8;

constexpr char BinaryWorkbookType[] = "application/vnd.ms-excel.sheet.binary.macroEnabled.main";
constexpr int ShortDateFormat = 14;

[[noreturn]] void Binary()
{
    throw Error(Problem::Unsupported, "binary workbooks (.xlsb) are not supported; save it as .xlsx or .xls");
}

int ToInt(std::string_view text, int fallback)
{
    int value = fallback;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size() ? value : fallback;
}

// "BC12" -> row 12, column 55; false when the reference is not a cell within the format's grid.
bool ParseReference(std::string_view reference, int& row, int& column)
{
    size_t i = 0;
    long c = 0;
    for (; i < reference.size() && c <= Limits::XlsxColumns; ++i) {
        const char letter = reference[i];
        if (letter >= 'a' && letter <= 'z')
            c = c * 26 + (letter - 'a' + 1);
        else if (letter >= 'A' && letter <= 'Z')
            c = c * 26 + (letter - 'A' + 1);
        else
            break;
    }
    long r = 0;
    const size_t digits = i;
    for (; i < reference.size() && reference[i] >= '0' && reference[i] <= '9' && r <= Limits::XlsxRows; ++i)
        r = r * 10 + (reference[i] - '0');
    if (digits == 0 || i == digits || i != reference.size() || c > Limits::XlsxColumns || r < 1 || r > Limits::XlsxRows)
        return false;
    row = static_cast<int>(r);
    column = static_cast<int>(c);
    return true;
}

bool ParseNumber(const std::string& text, double& value)
{
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && result.ec == std::errc() && result.ptr == text.data() + text.size() && std::isfinite(value);
}

// An ISO 8601 date ("t=d" cells) as a serial day number of the 1900 system.
bool ParseIsoDate(const std::string& text, double& serial)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    double second = 0;
    const int fields = std::sscanf(text.c_str(), "%d-%d-%dT%d:%d:%lf", &year, &month, &day, &hour, &minute, &second);
    if (fields != 3 && fields != 6)
        return false;
    if (month < 1 || month > 12 || day < 1 || day > 31)
        return false;
    serial = DateText::Serial(year, month, day, hour * 3600 + minute * 60 + second);
    return serial >= 1;
}

// Joins the text of the <t> elements of a string item, rich-text runs included, leaving out
// phonetic guides (<rPh>).
class RichText {
public:
    void Clear()
    {
        text_.clear();
        phonetic_ = 0;
        inT_ = false;
    }
    void Start(std::string_view name)
    {
        if (name == "rPh")
            ++phonetic_;
        else if (name == "t")
            inT_ = true;
    }
    void End(std::string_view name)
    {
        if (name == "rPh" && phonetic_ > 0)
            --phonetic_;
        else if (name == "t")
            inT_ = false;
    }
    void Text(std::string_view text)
    {
        if (inT_ && phonetic_ == 0)
            text_ += text;
    }
    std::wstring Take() const { return FromUTF8(text_); }

private:
    std::string text_;
    int phonetic_ = 0;
    bool inT_ = false;
};

// Calls a function per start tag; the rest of the part is not looked at.
class StartTags : public Ooxml::Handler {
public:
    using Visit = std::function<void(std::string_view, const Attributes&)>;
    explicit StartTags(Visit visit) : visit_(std::move(visit)) {}
    void Start(std::string_view name, const Attributes& attributes) override { visit_(name, attributes); }
    void End(std::string_view) override {}
    void Text(std::string_view) override {}

private:
    Visit visit_;
};

class SharedStrings : public Ooxml::Handler {
public:
    explicit SharedStrings(std::vector<std::wstring>& strings) : strings_(strings) {}

    void Start(std::string_view name, const Attributes&) override
    {
        if (name == "si") {
            if (strings_.size() >= Limits::SharedStrings)
                throw Error(Problem::TooLarge, "the workbook holds more strings than the program reads");
            text_.Clear();
            inItem_ = true;
        } else if (inItem_) {
            text_.Start(name);
        }
    }
    void End(std::string_view name) override
    {
        if (name == "si" && inItem_) {
            strings_.push_back(text_.Take());
            inItem_ = false;
        } else if (inItem_) {
            text_.End(name);
        }
    }
    void Text(std::string_view text) override
    {
        if (inItem_)
            text_.Text(text);
    }

private:
    std::vector<std::wstring>& strings_;
    RichText text_;
    bool inItem_ = false;
};

class Styles : public Ooxml::Handler {
public:
    void Start(std::string_view name, const Attributes& attributes) override
    {
        if (name == "numFmt")
            custom_[ToInt(attributes.Get("numFmtId"), -1)] = FromUTF8(std::string(attributes.Get("formatCode")));
        else if (name == "cellXfs")
            inCellXfs_ = true;
        else if (name == "xf" && inCellXfs_)
            xfFormats_.push_back(ToInt(attributes.Get("numFmtId"), 0));
    }
    void End(std::string_view name) override
    {
        if (name == "cellXfs")
            inCellXfs_ = false;
    }
    void Text(std::string_view) override {}

    // The format code of each cell style in order.
    std::vector<std::wstring> Formats() const
    {
        std::vector<std::wstring> formats;
        for (const int id : xfFormats_) {
            const auto found = custom_.find(id);
            formats.push_back(found != custom_.end() ? found->second : BuiltInFormat(id));
        }
        return formats;
    }

private:
    std::map<int, std::wstring> custom_;
    std::vector<int> xfFormats_;
    bool inCellXfs_ = false;
};

class Worksheet : public Ooxml::Handler {
public:
    Worksheet(SheetData& sheet, const std::vector<std::wstring>& strings, std::size_t styles)
        : sheet_(sheet), strings_(strings), styles_(styles)
    {}

    void Start(std::string_view name, const Attributes& attributes) override
    {
        if (name == "row") {
            const std::string_view r = attributes.Get("r");
            row_ = r.empty() ? row_ + 1 : ToInt(r, 0);
            if (row_ < 1 || row_ > Limits::XlsxRows)
                Damaged("a row number is outside the sheet");
            column_ = 0;
        } else if (name == "c") {
            const std::string_view reference = attributes.Get("r");
            int row = row_;
            int column = column_ + 1;
            if (!reference.empty() && !ParseReference(reference, row, column))
                Damaged("a cell reference is not valid: " + std::string(reference));
            if (column > Limits::XlsxColumns || row < 1)
                Damaged("a cell lies outside the sheet");
            row_ = row;
            column_ = column;
            type_ = attributes.Get("t");
            const int style = ToInt(attributes.Get("s"), 0);
            format_ = style >= 0 && static_cast<std::size_t>(style) < styles_ ? style + 1 : 0;
            value_.clear();
            inline_.Clear();
            inCell_ = true;
        } else if (inCell_ && name == "v") {
            inValue_ = true;
        } else if (inCell_ && name == "is") {
            inInline_ = true;
        } else if (inInline_) {
            inline_.Start(name);
        }
    }

    void End(std::string_view name) override
    {
        if (name == "c" && inCell_) {
            inCell_ = false;
            Store();
        } else if (name == "v") {
            inValue_ = false;
        } else if (name == "is") {
            inInline_ = false;
        } else if (inInline_) {
            inline_.End(name);
        }
    }

    void Text(std::string_view text) override
    {
        if (inValue_)
            value_ += text;
        else if (inInline_)
            inline_.Text(text);
    }

private:
    void Store()
    {
        Cell cell;
        cell.format = format_;
        if (type_ == "s") {
            double index = -1;
            if (!ParseNumber(value_, index) || index < 0 || index >= static_cast<double>(strings_.size()))
                Damaged("a cell refers to a shared string that does not exist");
            cell.kind = Cell::Kind::Text;
            cell.text = strings_[static_cast<std::size_t>(index)];
        } else if (type_ == "inlineStr") {
            cell.kind = Cell::Kind::Text;
            cell.text = inline_.Take();
        } else if (type_ == "str") {
            cell.kind = Cell::Kind::Text;
            cell.text = FromUTF8(value_);
        } else if (type_ == "b") {
            cell.kind = Cell::Kind::Boolean;
            cell.number = value_ == "1" || value_ == "true" ? 1 : 0;
        } else if (type_ == "e") {
            cell.kind = Cell::Kind::Error;
            cell.text = FromUTF8(value_);
        } else if (type_ == "d") {
            if (ParseIsoDate(value_, cell.number)) {
                cell.kind = Cell::Kind::Number;
                if (!IsDateFormat(sheet_.formats[static_cast<std::size_t>(cell.format)]))
                    cell.format = DateFormat();
            } else {
                cell.kind = Cell::Kind::Text;
                cell.text = FromUTF8(value_);
            }
        } else if (!value_.empty()) {
            if (!ParseNumber(value_, cell.number))
                Damaged("a number cell holds no number");
            cell.kind = Cell::Kind::Number;
        }
        if (cell.kind == Cell::Kind::Empty || (cell.kind == Cell::Kind::Text && cell.text.empty()))
            return;
        if (sheet_.Count() >= Limits::Cells || sheet_.TextCharacters() + cell.text.size() > Limits::TextCharacters)
            throw Error(Problem::TooLarge, "the worksheet holds more than the program reads");
        sheet_.Set(row_, column_, std::move(cell));
    }

    // A date stored as ISO text in a cell without a date format shows as the short date.
    int DateFormat()
    {
        if (dateFormat_ == 0) {
            sheet_.formats.push_back(BuiltInFormat(ShortDateFormat));
            dateFormat_ = static_cast<int>(sheet_.formats.size()) - 1;
        }
        return dateFormat_;
    }

    SheetData& sheet_;
    const std::vector<std::wstring>& strings_;
    std::size_t styles_;
    int dateFormat_ = 0;
    int row_ = 0;
    int column_ = 0;
    std::string type_;
    int format_ = 0;
    std::string value_;
    RichText inline_;
    bool inCell_ = false;
    bool inValue_ = false;
    bool inInline_ = false;
};

// The workbook part named by the package's relationships, after the checks of its kind.
std::string WorkbookPart(const Ooxml::Package& package)
{
    bool binary = false;
    StartTags types([&](std::string_view, const Attributes& attributes) {
        binary = binary || attributes.Get("ContentType") == BinaryWorkbookType;
    });
    if (!package.Parse("[Content_Types].xml", types))
        throw Error(Problem::NotSpreadsheet, "the file is a zip archive, not a workbook");
    if (binary)
        Binary();
    std::string workbook;
    for (const auto& [id, relationship] : package.Relationships(""))
        if (relationship.type.ends_with("/officeDocument"))
            workbook = relationship.target;
    if (workbook.empty() || !package.Has(workbook))
        throw Error(Problem::NotSpreadsheet, "the file is an office document, not a workbook");
    if (workbook.ends_with(".bin"))
        Binary();
    return workbook;
}

} // namespace

bool IsZip(const std::string& bytes)
{
    return bytes.size() >= 4 && bytes[0] == 'P' && bytes[1] == 'K' &&
        ((bytes[2] == '\x03' && bytes[3] == '\x04') || (bytes[2] == '\x05' && bytes[3] == '\x06'));
}

std::optional<SheetData> ReadXlsx(const std::string& bytes)
{
    const Ooxml::Package package(bytes);
    const std::string workbook = WorkbookPart(package);
    const auto relationships = package.Relationships(workbook);
    SheetData sheet;
    std::string firstSheet;
    StartTags sheets([&](std::string_view name, const Attributes& attributes) {
        if (name == "workbookPr") {
            const std::string_view value = attributes.Get("date1904");
            sheet.date1904 = value == "1" || value == "true";
        } else if (name == "sheet" && firstSheet.empty()) {
            // Worksheets only, in the workbook's order: chart and dialog sheets hold no cells.
            const auto found = relationships.find(std::string(attributes.Get("id")));
            if (found != relationships.end() && found->second.type.ends_with("/worksheet"))
                firstSheet = found->second.target;
        }
    });
    package.Parse(workbook, sheets);
    if (firstSheet.empty())
        return std::nullopt;

    std::vector<std::wstring> strings;
    std::size_t styleCount = 0;
    for (const auto& [id, relationship] : relationships) {
        if (relationship.type.ends_with("/sharedStrings")) {
            SharedStrings reader(strings);
            package.Parse(relationship.target, reader);
        } else if (relationship.type.ends_with("/styles")) {
            Styles styles;
            package.Parse(relationship.target, styles);
            // One format-table entry per cell style, so a cell's style index is its format
            // index (shifted past General).
            for (std::wstring& code : styles.Formats())
                sheet.formats.push_back(std::move(code));
            styleCount = sheet.formats.size() - 1;
        }
    }
    Worksheet cells(sheet, strings, styleCount);
    if (!package.Parse(firstSheet, cells))
        Damaged("the first worksheet is missing from the archive");
    return sheet;
}

} // namespace Spreadsheet
