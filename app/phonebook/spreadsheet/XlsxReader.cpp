#include "app/phonebook/spreadsheet/XlsxReader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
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
using Ooxml::Namespace;
using Util::Text::StringOp::FromUTF8;
using Util::Text::StringOp::ToUTF8;

constexpr char BinaryWorkbookType[] = "application/vnd.ms-excel.sheet.binary.macroEnabled.main";
// The built-in formats a date without a date format of its own is shown in.
constexpr int ShortDateFormat = 14;
constexpr int TimeFormat = 21;
constexpr int DateTimeFormat = 22;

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
    // Whole numbers of up to 15 digits, most cells, are exact in a double as they are written.
    constexpr std::size_t ExactDigits = 15;
    if (!text.empty() && text.size() <= ExactDigits &&
        std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        std::int64_t whole = 0;
        for (const char c : text)
            whole = whole * 10 + (c - '0');
        value = static_cast<double>(whole);
        return true;
    }
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && result.ec == std::errc() && result.ptr == text.data() + text.size() && std::isfinite(value);
}

// The number written in the `width` digits at `at`, which it then passes.
bool Digits(std::string_view text, std::size_t& at, std::size_t width, int& value)
{
    if (text.size() - at < width)
        return false;
    value = 0;
    for (const char c : text.substr(at, width)) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    at += width;
    return true;
}

bool Take(std::string_view text, std::size_t& at, char c)
{
    if (at >= text.size() || text[at] != c)
        return false;
    ++at;
    return true;
}

// The serial day number, in the workbook's date system, of the ISO 8601 text of a "t=d" cell:
// a date (2015-03-05), a date and time (2015-03-05T12:30:01.894, a trailing Z allowed) or a time
// alone (23:44:51.894), which lies on day 0 as a time typed into a cell does. The text names the
// date itself, whatever the system counts from. Empty for text that names no date the workbook
// can show (a zone offset, a day past the month's end, a date before the system's first day).
std::optional<double> IsoSerial(std::string_view text, bool date1904)
{
    std::size_t at = 0;
    int year = 0, month = 0, day = 0;
    const bool hasDate = text.size() > 4 && text[4] == '-';
    if (hasDate &&
        !(Digits(text, at, 4, year) && Take(text, at, '-') && Digits(text, at, 2, month) && Take(text, at, '-') &&
          Digits(text, at, 2, day) && month >= 1 && month <= 12 && day >= 1 && day <= 31))
        return std::nullopt;
    double seconds = 0;
    if (Take(text, at, 'T') || !hasDate) {
        int hour = 0, minute = 0, second = 0;
        if (!Digits(text, at, 2, hour) || !Take(text, at, ':') || !Digits(text, at, 2, minute) || hour > 23 ||
            minute > 59)
            return std::nullopt;
        if (Take(text, at, ':')) {
            if (!Digits(text, at, 2, second) || second > 59)
                return std::nullopt;
            double fraction = 0;
            double scale = 0.1;
            if (Take(text, at, '.')) {
                const std::size_t digits = at;
                for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at, scale /= 10)
                    fraction += (text[at] - '0') * scale;
                if (at == digits)
                    return std::nullopt;
            }
            seconds = second + fraction;
        }
        seconds += hour * 3600 + minute * 60;
        Take(text, at, 'Z');
    }
    if (at != text.size())
        return std::nullopt;
    if (!hasDate)
        return seconds / 86400;
    // The day must be one of its month, and one the system shows.
    const auto serial = static_cast<double>(DateText::Serial(year, month, day, date1904));
    const auto date = DateText::FromSerial(serial, date1904);
    if (!date || date->year != year || date->month != month || date->day != day)
        return std::nullopt;
    return serial + seconds / 86400;
}

// The UTF-16 unit of an escape "_xHHHH_" at the start of `text`; -1 when there is none.
int EscapedUnit(std::string_view text)
{
    constexpr std::size_t Length = 7;
    if (text.size() < Length || text[0] != '_' || text[1] != 'x' || text[6] != '_')
        return -1;
    int unit = 0;
    const auto result = std::from_chars(text.data() + 2, text.data() + 6, unit, 16);
    return result.ec == std::errc() && result.ptr == text.data() + 6 ? unit : -1;
}

// Characters that XML cannot carry are written as "_xHHHH_", a UTF-16 unit in hexadecimal, and
// an underscore that would start such a text as "_x005F_". Decoded left to right once, so what
// follows a decoded underscore stays as written.
std::string DecodeEscapes(std::string_view text)
{
    std::string decoded;
    decoded.reserve(text.size());
    constexpr std::size_t Length = 7;
    for (std::size_t i = 0; i < text.size();) {
        const int unit = EscapedUnit(text.substr(i));
        if (unit < 0) {
            decoded += text[i++];
            continue;
        }
        i += Length;
        char32_t c = static_cast<char32_t>(unit);
        if (c >= 0xD800 && c <= 0xDBFF) {
            const int low = EscapedUnit(text.substr(i));
            if (low >= 0xDC00 && low <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + static_cast<char32_t>(low - 0xDC00);
                i += Length;
            }
        }
        if (c >= 0xD800 && c <= 0xDFFF)
            c = U'\uFFFD';
        decoded += ToUTF8(std::wstring(1, static_cast<wchar_t>(c)));
    }
    return decoded;
}

// Joins the text of the <t> elements of a string item, rich-text runs included, leaving out
// phonetic guides (<rPh>). Each <t> has its escapes decoded on its own.
class RichText {
public:
    void Clear()
    {
        text_.clear();
        phonetic_ = 0;
        inT_ = false;
    }
    void Start(const Ooxml::Element& element)
    {
        if (element.Is(Namespace::Spreadsheet, "rPh")) {
            ++phonetic_;
        } else if (element.Is(Namespace::Spreadsheet, "t") && phonetic_ == 0) {
            inT_ = true;
            tStart_ = text_.size();
        }
    }
    void End(const Ooxml::Element& element)
    {
        if (element.Is(Namespace::Spreadsheet, "rPh") && phonetic_ > 0) {
            --phonetic_;
        } else if (element.Is(Namespace::Spreadsheet, "t") && inT_) {
            inT_ = false;
            if (text_.find("_x", tStart_) != std::string::npos)
                text_.replace(tStart_, std::string::npos, DecodeEscapes(std::string_view(text_).substr(tStart_)));
        }
    }
    void Text(std::string_view text)
    {
        if (inT_)
            text_ += text;
    }
    std::wstring Take() const { return FromUTF8(text_); }

private:
    std::string text_;
    std::size_t tStart_ = 0;
    int phonetic_ = 0;
    bool inT_ = false;
};

// Calls a function per start tag; the rest of the part is not looked at.
class StartTags : public Ooxml::Handler {
public:
    using Visit = std::function<void(const Ooxml::Element&, const Attributes&)>;
    explicit StartTags(Visit visit) : visit_(std::move(visit)) {}
    void Start(const Ooxml::Element& element, const Attributes& attributes) override { visit_(element, attributes); }
    void End(const Ooxml::Element&) override {}
    void Text(std::string_view) override {}

private:
    Visit visit_;
};

class SharedStrings : public Ooxml::Handler {
public:
    explicit SharedStrings(std::vector<std::wstring>& strings) : strings_(strings) {}

    void Start(const Ooxml::Element& element, const Attributes&) override
    {
        if (element.depth == 1 && element.Is(Namespace::Spreadsheet, "si")) {
            if (strings_.size() >= Limits::SharedStrings)
                throw Error(Problem::TooLarge, "the workbook holds more strings than the program reads");
            text_.Clear();
            inItem_ = true;
        } else if (inItem_) {
            text_.Start(element);
        }
    }
    void End(const Ooxml::Element& element) override
    {
        if (element.depth == 1 && inItem_) {
            strings_.push_back(text_.Take());
            inItem_ = false;
        } else if (inItem_) {
            text_.End(element);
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

// The number formats of the cell styles. A differential format (<dxfs>) has number formats of
// its own whose ids may repeat those of the workbook's table: only <numFmts> counts.
class Styles : public Ooxml::Handler {
public:
    void Start(const Ooxml::Element& element, const Attributes& attributes) override
    {
        if (element.depth == 1) {
            section_ = element.Is(Namespace::Spreadsheet, "numFmts") ? Section::NumberFormats
                : element.Is(Namespace::Spreadsheet, "cellXfs")      ? Section::CellStyles
                                                                     : Section::Other;
        } else if (element.depth == 2 && section_ == Section::NumberFormats &&
                   element.Is(Namespace::Spreadsheet, "numFmt")) {
            custom_[ToInt(attributes.Get("numFmtId"), -1)] = FromUTF8(std::string(attributes.Get("formatCode")));
        } else if (element.depth == 2 && section_ == Section::CellStyles && element.Is(Namespace::Spreadsheet, "xf")) {
            xfFormats_.push_back(ToInt(attributes.Get("numFmtId"), 0));
        }
    }
    void End(const Ooxml::Element& element) override
    {
        if (element.depth == 1)
            section_ = Section::Other;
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
    enum class Section { Other, NumberFormats, CellStyles };

    std::map<int, std::wstring> custom_;
    std::vector<int> xfFormats_;
    Section section_ = Section::Other;
};

// A cell's type ("t"); numbers are the default, and so is a type this reader does not know.
enum class ValueType { Number, Shared, Inline, Formula, Boolean, Error, Date };

ValueType TypeOf(std::string_view type)
{
    if (type == "s")
        return ValueType::Shared;
    if (type == "inlineStr")
        return ValueType::Inline;
    if (type == "str")
        return ValueType::Formula;
    if (type == "b")
        return ValueType::Boolean;
    if (type == "e")
        return ValueType::Error;
    if (type == "d")
        return ValueType::Date;
    return ValueType::Number;
}

class Worksheet : public Ooxml::Handler {
public:
    Worksheet(SheetData& sheet, const std::vector<std::wstring>& strings, std::size_t styles)
        : sheet_(sheet), strings_(strings), styles_(styles)
    {}

    void Start(const Ooxml::Element& element, const Attributes& attributes) override
    {
        if (element.depth == 0 && !element.Is(Namespace::Spreadsheet, "worksheet"))
            Damaged("the first worksheet is not a spreadsheet's worksheet");
        if (element.space != Namespace::Spreadsheet)
            return;
        if (element.depth == 2 && element.Named("row") && inSheetData_) {
            const std::string_view r = attributes.Get("r");
            row_ = r.empty() ? row_ + 1 : ToInt(r, 0);
            if (row_ < 1 || row_ > Limits::XlsxRows)
                Damaged("a row number is outside the sheet");
            column_ = 0;
        } else if (element.depth == 3 && element.Named("c") && inSheetData_) {
            std::string_view reference;
            std::string_view style;
            type_ = ValueType::Number;
            attributes.ForEach([&](const char* space, const char* name, std::string_view value) {
                if (space != nullptr)
                    return;
                if (Ooxml::NameIs(name, "r"))
                    reference = value;
                else if (Ooxml::NameIs(name, "t"))
                    type_ = TypeOf(value);
                else if (Ooxml::NameIs(name, "s"))
                    style = value;
            });
            int row = row_;
            int column = column_ + 1;
            if (!reference.empty() && !ParseReference(reference, row, column))
                Damaged("a cell reference is not valid: " + std::string(reference));
            if (column > Limits::XlsxColumns || row < 1)
                Damaged("a cell lies outside the sheet");
            row_ = row;
            column_ = column;
            const int index = ToInt(style, 0);
            format_ = index >= 0 && static_cast<std::size_t>(index) < styles_ ? index + 1 : 0;
            value_.clear();
            inline_.Clear();
            inCell_ = true;
        } else if (inCell_ && element.depth == 4 && element.Named("v")) {
            inValue_ = true;
        } else if (inCell_ && element.depth == 4 && element.Named("is")) {
            inInline_ = true;
        } else if (inInline_) {
            inline_.Start(element);
        } else if (element.depth == 1 && element.Named("sheetData")) {
            inSheetData_ = true;
        }
    }

    void End(const Ooxml::Element& element) override
    {
        if (element.space != Namespace::Spreadsheet)
            return;
        if (element.depth == 3 && inCell_) {
            inCell_ = false;
            Store();
        } else if (element.depth == 4) {
            inValue_ = false;
            inInline_ = false;
        } else if (inInline_) {
            inline_.End(element);
        } else if (element.depth == 1) {
            inSheetData_ = false;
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
        if (type_ == ValueType::Shared && value_.empty()) {
            // A shared-string cell without an index holds nothing, as other readers take it.
        } else if (type_ == ValueType::Shared) {
            double index = -1;
            if (!ParseNumber(value_, index) || index < 0 || index >= static_cast<double>(strings_.size()))
                Damaged("a cell refers to a shared string that does not exist");
            cell.kind = Cell::Kind::Text;
            cell.text = strings_[static_cast<std::size_t>(index)];
        } else if (type_ == ValueType::Inline) {
            cell.kind = Cell::Kind::Text;
            cell.text = inline_.Take();
        } else if (type_ == ValueType::Formula) {
            cell.kind = Cell::Kind::Text;
            cell.text = FromUTF8(value_.find("_x") == std::string::npos ? value_ : DecodeEscapes(value_));
        } else if (type_ == ValueType::Boolean && value_.empty()) {
            // A boolean without a value (a formula never calculated) holds nothing.
        } else if (type_ == ValueType::Boolean) {
            cell.kind = Cell::Kind::Boolean;
            cell.number = value_ == "1" || value_ == "true" ? 1 : 0;
        } else if (type_ == ValueType::Error) {
            cell.kind = Cell::Kind::Error;
            cell.text = FromUTF8(value_);
        } else if (type_ == ValueType::Date) {
            if (const auto serial = IsoSerial(value_, sheet_.date1904)) {
                cell.kind = Cell::Kind::Number;
                cell.number = *serial;
                if (!IsDateFormat(sheet_.formats[static_cast<std::size_t>(cell.format)]))
                    cell.format = DateFormat(*serial);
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

    // A date stored as ISO text in a cell without a date format shows as the short date, a time
    // alone as a time, a date with a time of day as both.
    int DateFormat(double serial)
    {
        const int id = serial < 1 ? TimeFormat : serial == std::floor(serial) ? ShortDateFormat : DateTimeFormat;
        int& index = dateFormats_[id];
        if (index == 0) {
            sheet_.formats.push_back(BuiltInFormat(id));
            index = static_cast<int>(sheet_.formats.size()) - 1;
        }
        return index;
    }

    SheetData& sheet_;
    const std::vector<std::wstring>& strings_;
    std::size_t styles_;
    std::map<int, int> dateFormats_; // by built-in id, the index in the sheet's formats
    int row_ = 0;
    int column_ = 0;
    ValueType type_ = ValueType::Number;
    int format_ = 0;
    std::string value_;
    RichText inline_;
    bool inSheetData_ = false;
    bool inCell_ = false;
    bool inValue_ = false;
    bool inInline_ = false;
};

// The content type of a part: the Override that names it, else the Default of its extension.
std::string ContentTypeOf(const Ooxml::Package& package, const std::string& part)
{
    const std::size_t dot = part.rfind('.');
    const std::string_view extension = dot == std::string::npos || part.find('/', dot) != std::string::npos
        ? ""
        : std::string_view(part).substr(dot + 1);
    std::optional<std::string> overridden;
    std::optional<std::string> byExtension;
    StartTags types([&](const Ooxml::Element& element, const Attributes& attributes) {
        if (element.depth != 1)
            return;
        if (element.Is(Namespace::ContentTypes, "Override") && !overridden) {
            const std::string_view name = attributes.Get("PartName");
            if (name.starts_with('/') && Ooxml::SamePartName(name.substr(1), part))
                overridden = attributes.Get("ContentType");
        } else if (element.Is(Namespace::ContentTypes, "Default") && !byExtension &&
                   Ooxml::SamePartName(attributes.Get("Extension"), extension)) {
            byExtension = attributes.Get("ContentType");
        }
    });
    if (!package.Parse("[Content_Types].xml", types))
        throw Error(Problem::NotSpreadsheet, "the file is a zip archive, not a workbook");
    return overridden ? *overridden : byExtension.value_or("");
}

// The workbook part named by the package's relationships, after the checks of its kind. Its
// content type tells a binary workbook, not its name or the types other parts have: a package
// may give a binary type to an extension that no part of its workbook uses.
std::string WorkbookPart(const Ooxml::Package& package)
{
    if (!package.Has("[Content_Types].xml"))
        throw Error(Problem::NotSpreadsheet, "the file is a zip archive, not a workbook");
    std::string workbook;
    for (const auto& [id, relationship] : package.Relationships(""))
        if (relationship.type.ends_with("/officeDocument"))
            workbook = relationship.target;
    if (workbook.empty() || !package.Has(workbook))
        throw Error(Problem::NotSpreadsheet, "the file is an office document, not a workbook");
    if (ContentTypeOf(package, workbook) == BinaryWorkbookType)
        Binary();
    return workbook;
}

} // namespace

bool IsZip(const std::string& bytes)
{
    return bytes.size() >= 4 && bytes[0] == 'P' && bytes[1] == 'K' &&
        ((bytes[2] == '\x03' && bytes[3] == '\x04') || (bytes[2] == '\x05' && bytes[3] == '\x06'));
}

namespace {

std::optional<SheetData> Read(const std::string& bytes, Ooxml::XmlReader reader)
{
    const Ooxml::Package package(bytes, reader);
    const std::string workbook = WorkbookPart(package);
    const auto relationships = package.Relationships(workbook);
    SheetData sheet;
    std::string firstSheet;
    StartTags sheets([&](const Ooxml::Element& element, const Attributes& attributes) {
        if (element.depth == 0 && !element.Is(Namespace::Spreadsheet, "workbook"))
            throw Error(Problem::NotSpreadsheet, "the file is an office document, not a workbook");
        if (element.depth == 1 && element.Is(Namespace::Spreadsheet, "workbookPr")) {
            const std::string_view value = attributes.Get("date1904");
            sheet.date1904 = value == "1" || value == "true";
        } else if (element.depth == 2 && element.Is(Namespace::Spreadsheet, "sheet") && firstSheet.empty()) {
            // Worksheets only, in the workbook's order: chart and dialog sheets hold no cells.
            const auto found = relationships.find(std::string(attributes.Get(Namespace::Relationships, "id")));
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

} // namespace

std::optional<SheetData> ReadXlsx(const std::string& bytes)
{
    try {
        return Read(bytes, Ooxml::XmlReader::Scanner);
    } catch (const Ooxml::Declined&) {
        return Read(bytes, Ooxml::XmlReader::Libxml2);
    }
}

std::optional<SheetData> ReadXlsxWithLibxml2(const std::string& bytes)
{
    return Read(bytes, Ooxml::XmlReader::Libxml2);
}

} // namespace Spreadsheet
