#include "app/phonebook/spreadsheet/XlsxReader.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <libxml/xmlreader.h>
#include <map>
#include <memory>
#include <minizip/unzip.h>

#include "app/phonebook/spreadsheet/CellText.h"
#include "app/phonebook/spreadsheet/Limits.h"
#include "app/phonebook/spreadsheet/SpreadsheetError.h"
#include "util/StringOp.h"

namespace Spreadsheet {
namespace {

using Util::Text::StringOp::FromUTF8;

constexpr char BinaryWorkbookType[] = "application/vnd.ms-excel.sheet.binary.macroEnabled.main";

[[noreturn]] void Broken(const std::string& what)
{
    throw Error(Problem::Damaged, "the workbook is damaged: " + what);
}

// minizip reads the archive from memory through these.
struct MemoryFile {
    const std::string* bytes;
    std::uint64_t at = 0;
};

voidpf OpenMemory(voidpf opaque, const void*, int)
{
    return opaque;
}

uLong ReadMemory(voidpf, voidpf stream, void* buffer, uLong size)
{
    auto* file = static_cast<MemoryFile*>(stream);
    const std::uint64_t left = file->bytes->size() - std::min<std::uint64_t>(file->at, file->bytes->size());
    const uLong count = static_cast<uLong>(std::min<std::uint64_t>(size, left));
    std::memcpy(buffer, file->bytes->data() + file->at, count);
    file->at += count;
    return count;
}

uLong WriteMemory(voidpf, voidpf, const void*, uLong)
{
    return 0;
}

ZPOS64_T TellMemory(voidpf, voidpf stream)
{
    return static_cast<MemoryFile*>(stream)->at;
}

long SeekMemory(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    auto* file = static_cast<MemoryFile*>(stream);
    std::uint64_t base = 0;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR)
        base = file->at;
    else if (origin == ZLIB_FILEFUNC_SEEK_END)
        base = file->bytes->size();
    if (base + offset > file->bytes->size())
        return -1;
    file->at = base + offset;
    return 0;
}

int CloseMemory(voidpf, voidpf)
{
    return 0;
}

int ErrorMemory(voidpf, voidpf)
{
    return 0;
}

struct UnzipCloser {
    void operator()(unzFile file) const { unzClose(file); }
};

struct ReaderFree {
    void operator()(xmlTextReaderPtr reader) const { xmlFreeTextReader(reader); }
};

// One archive entry streamed into libxml2, stopped once it inflates past the bound.
struct EntryStream {
    unzFile zip;
    std::uint64_t read = 0;
    bool tooLarge = false;
    bool failed = false;
};

int ReadEntry(void* context, char* buffer, int size)
{
    auto* entry = static_cast<EntryStream*>(context);
    const int got = unzReadCurrentFile(entry->zip, buffer, static_cast<unsigned>(size));
    if (got < 0) {
        entry->failed = true;
        return -1;
    }
    entry->read += static_cast<std::uint64_t>(got);
    if (entry->read > Limits::PartBytes) {
        entry->tooLarge = true;
        return -1;
    }
    return got;
}

int CloseEntry(void*)
{
    return 0;
}

std::string LocalName(xmlTextReaderPtr reader)
{
    const xmlChar* name = xmlTextReaderConstLocalName(reader);
    return name != nullptr ? reinterpret_cast<const char*>(name) : "";
}

std::string Attribute(xmlTextReaderPtr reader, const char* name)
{
    // Attributes are matched by local name, so prefixed forms such as r:id are found as "id".
    std::string value;
    if (xmlTextReaderMoveToFirstAttribute(reader) == 1) {
        do {
            if (LocalName(reader) == name) {
                const xmlChar* text = xmlTextReaderConstValue(reader);
                value = text != nullptr ? reinterpret_cast<const char*>(text) : "";
                break;
            }
        } while (xmlTextReaderMoveToNextAttribute(reader) == 1);
        xmlTextReaderMoveToElement(reader);
    }
    return value;
}

// Relationship targets are relative to the folder of the part that names them.
std::string ResolvePart(const std::string& fromPart, const std::string& target)
{
    std::string path = target;
    if (!path.empty() && path[0] == '/') {
        path.erase(0, 1);
    } else {
        const size_t slash = fromPart.rfind('/');
        path = (slash == std::string::npos ? "" : fromPart.substr(0, slash + 1)) + path;
    }
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t slash = path.find('/', start);
        const std::string piece = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (piece == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!piece.empty() && piece != ".") {
            parts.push_back(piece);
        }
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    std::string resolved;
    for (const std::string& part : parts)
        resolved += (resolved.empty() ? "" : "/") + part;
    return resolved;
}

std::string RelsOf(const std::string& part)
{
    const size_t slash = part.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : part.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? part : part.substr(slash + 1);
    return folder + "_rels/" + name + ".rels";
}

bool EndsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

struct Relationship {
    std::string type;
    std::string target;
};

class Package {
public:
    explicit Package(const std::string& bytes) : memory_{&bytes}
    {
        zlib_filefunc64_def functions{};
        functions.zopen64_file = OpenMemory;
        functions.zread_file = ReadMemory;
        functions.zwrite_file = WriteMemory;
        functions.ztell64_file = TellMemory;
        functions.zseek64_file = SeekMemory;
        functions.zclose_file = CloseMemory;
        functions.zerror_file = ErrorMemory;
        functions.opaque = &memory_;
        zip_.reset(unzOpen2_64("", &functions));
        if (!zip_)
            Broken("the archive cannot be opened");
    }

    bool Has(const std::string& part) const { return unzLocateFile(zip_.get(), part.c_str(), 0) == UNZ_OK; }

    // Streams an XML part through `visit`, once per node; returns false when the part is missing.
    bool Parse(const std::string& part, const std::function<void(xmlTextReaderPtr)>& visit) const
    {
        if (unzLocateFile(zip_.get(), part.c_str(), 0) != UNZ_OK)
            return false;
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(zip_.get(), &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            Broken("the archive's directory is broken");
        if (info.uncompressed_size > Limits::PartBytes)
            throw Error(Problem::TooLarge, "a part of the workbook is larger than the program reads");
        if (unzOpenCurrentFile(zip_.get()) != UNZ_OK)
            Broken("a part of the archive cannot be opened");
        EntryStream entry{zip_.get()};
        std::unique_ptr<xmlTextReader, ReaderFree> reader(
            xmlReaderForIO(ReadEntry, CloseEntry, &entry, part.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR |
                                                                                      XML_PARSE_NOWARNING));
        if (!reader) {
            unzCloseCurrentFile(zip_.get());
            Broken("a part cannot be read");
        }
        int step = 0;
        while ((step = xmlTextReaderRead(reader.get())) == 1)
            visit(reader.get());
        const bool crcBad = unzCloseCurrentFile(zip_.get()) == UNZ_CRCERROR;
        if (entry.tooLarge)
            throw Error(Problem::TooLarge, "a part of the workbook is larger than the program reads");
        if (step != 0 || entry.failed)
            Broken("the XML of " + part + " is broken or cut short");
        if (crcBad)
            Broken("the archive's check sum of " + part + " does not match");
        return true;
    }

    std::map<std::string, Relationship> Relationships(const std::string& part) const
    {
        std::map<std::string, Relationship> relationships;
        Parse(RelsOf(part), [&](xmlTextReaderPtr reader) {
            if (xmlTextReaderNodeType(reader) == XML_READER_TYPE_ELEMENT && LocalName(reader) == "Relationship")
                relationships[Attribute(reader, "Id")] = {Attribute(reader, "Type"),
                                                          ResolvePart(part, Attribute(reader, "Target"))};
        });
        return relationships;
    }

private:
    MemoryFile memory_;
    std::unique_ptr<void, UnzipCloser> zip_;
};

// Collects the text of the <t> elements under an element, leaving out phonetic runs (<rPh>).
class TextCollector {
public:
    void Start()
    {
        text_.clear();
        phonetic_ = 0;
        inT_ = false;
    }

    void Visit(xmlTextReaderPtr reader)
    {
        const int type = xmlTextReaderNodeType(reader);
        if (type == XML_READER_TYPE_ELEMENT) {
            const std::string name = LocalName(reader);
            if (name == "rPh" && !xmlTextReaderIsEmptyElement(reader))
                ++phonetic_;
            else if (name == "t" && !xmlTextReaderIsEmptyElement(reader))
                inT_ = true;
        } else if (type == XML_READER_TYPE_END_ELEMENT) {
            const std::string name = LocalName(reader);
            if (name == "rPh" && phonetic_ > 0)
                --phonetic_;
            else if (name == "t")
                inT_ = false;
        } else if (inT_ && phonetic_ == 0 &&
                   (type == XML_READER_TYPE_TEXT || type == XML_READER_TYPE_SIGNIFICANT_WHITESPACE ||
                    type == XML_READER_TYPE_WHITESPACE || type == XML_READER_TYPE_CDATA)) {
            const xmlChar* value = xmlTextReaderConstValue(reader);
            if (value != nullptr)
                text_ += reinterpret_cast<const char*>(value);
        }
    }

    std::wstring Text() const { return FromUTF8(text_); }

private:
    std::string text_;
    int phonetic_ = 0;
    bool inT_ = false;
};

// "BC12" -> row 12, column 55; false when the reference is not a cell within the format's grid.
bool ParseReference(const std::string& reference, int& row, int& column)
{
    size_t i = 0;
    long c = 0;
    while (i < reference.size() && std::isalpha(static_cast<unsigned char>(reference[i])) && c <= Limits::XlsxColumns)
        c = c * 26 + (std::toupper(static_cast<unsigned char>(reference[i++])) - 'A' + 1);
    long r = 0;
    const size_t digits = i;
    while (i < reference.size() && std::isdigit(static_cast<unsigned char>(reference[i])) && r <= Limits::XlsxRows)
        r = r * 10 + (reference[i++] - '0');
    if (digits == 0 || i == digits || i != reference.size() || c > Limits::XlsxColumns || r < 1 ||
        r > Limits::XlsxRows)
        return false;
    row = static_cast<int>(r);
    column = static_cast<int>(c);
    return true;
}

bool ParseNumber(const std::string& text, double& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end != nullptr && *end == '\0' && std::isfinite(value);
}

// An ISO 8601 date ("t=d" cells) as a serial day number of the 1900 system.
bool ParseIsoDate(const std::string& text, double& serial)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    double second = 0;
    const int fields = std::sscanf(text.c_str(), "%d-%d-%dT%d:%d:%lf", &year, &month, &day, &hour, &minute, &second);
    if (fields != 3 && fields != 6)
        return false;
    const int a = (14 - month) / 12;
    const int y = year + 4800 - a;
    const int m = month + 12 * a - 3;
    const long julian = day + (153 * m + 2) / 5 + 365L * y + y / 4 - y / 100 + y / 400 - 32045;
    serial = static_cast<double>(julian - 2415019L) + (hour * 3600 + minute * 60 + second) / 86400.0;
    return serial >= 61;
}

class WorkbookReader {
public:
    explicit WorkbookReader(const std::string& bytes) : package_(bytes) {}

    std::optional<SheetData> Read()
    {
        const std::string workbook = WorkbookPart();
        const auto relationships = package_.Relationships(workbook);
        std::string firstSheet;
        package_.Parse(workbook, [&](xmlTextReaderPtr reader) {
            if (xmlTextReaderNodeType(reader) != XML_READER_TYPE_ELEMENT)
                return;
            const std::string name = LocalName(reader);
            if (name == "workbookPr") {
                const std::string value = Attribute(reader, "date1904");
                sheet_.date1904 = value == "1" || value == "true";
            } else if (name == "sheet" && firstSheet.empty()) {
                const auto found = relationships.find(Attribute(reader, "id"));
                if (found != relationships.end() && EndsWith(found->second.type, "/worksheet"))
                    firstSheet = found->second.target;
            }
        });
        if (firstSheet.empty())
            return std::nullopt;
        for (const auto& [id, relationship] : relationships) {
            if (EndsWith(relationship.type, "/sharedStrings"))
                ReadSharedStrings(relationship.target);
            else if (EndsWith(relationship.type, "/styles"))
                ReadStyles(relationship.target);
        }
        if (!package_.Parse(firstSheet, [&](xmlTextReaderPtr reader) { VisitSheet(reader); }))
            Broken("the first worksheet is missing from the archive");
        return std::move(sheet_);
    }

private:
    std::string WorkbookPart()
    {
        std::string contentTypes;
        bool binary = false;
        const bool typed = package_.Parse("[Content_Types].xml", [&](xmlTextReaderPtr reader) {
            if (xmlTextReaderNodeType(reader) == XML_READER_TYPE_ELEMENT &&
                Attribute(reader, "ContentType") == BinaryWorkbookType)
                binary = true;
        });
        if (!typed)
            throw Error(Problem::NotSpreadsheet, "the file is a zip archive, not a workbook");
        if (binary)
            throw Error(Problem::Unsupported, "binary workbooks (.xlsb) are not supported; save it as .xlsx or .xls");
        std::string workbook;
        for (const auto& [id, relationship] : package_.Relationships(""))
            if (EndsWith(relationship.type, "/officeDocument"))
                workbook = relationship.target;
        if (workbook.empty() || !package_.Has(workbook))
            throw Error(Problem::NotSpreadsheet, "the file is an office document, not a workbook");
        if (EndsWith(workbook, ".bin"))
            throw Error(Problem::Unsupported, "binary workbooks (.xlsb) are not supported; save it as .xlsx or .xls");
        return workbook;
    }

    void ReadSharedStrings(const std::string& part)
    {
        TextCollector text;
        int depth = 0;
        package_.Parse(part, [&](xmlTextReaderPtr reader) {
            const int type = xmlTextReaderNodeType(reader);
            const bool si = LocalName(reader) == "si";
            if (type == XML_READER_TYPE_ELEMENT && si) {
                if (strings_.size() >= Limits::SharedStrings)
                    throw Error(Problem::TooLarge, "the workbook holds more strings than the program reads");
                text.Start();
                if (xmlTextReaderIsEmptyElement(reader))
                    strings_.emplace_back();
                else
                    depth = 1;
            } else if (type == XML_READER_TYPE_END_ELEMENT && si && depth > 0) {
                strings_.push_back(text.Text());
                depth = 0;
            } else if (depth > 0) {
                text.Visit(reader);
            }
        });
    }

    void ReadStyles(const std::string& part)
    {
        std::map<int, std::wstring> custom;
        std::vector<int> xfFormats;
        bool inCellXfs = false;
        package_.Parse(part, [&](xmlTextReaderPtr reader) {
            const int type = xmlTextReaderNodeType(reader);
            const std::string name = LocalName(reader);
            if (type == XML_READER_TYPE_ELEMENT && name == "numFmt") {
                custom[std::atoi(Attribute(reader, "numFmtId").c_str())] = FromUTF8(Attribute(reader, "formatCode"));
            } else if (name == "cellXfs") {
                inCellXfs = type == XML_READER_TYPE_ELEMENT && !xmlTextReaderIsEmptyElement(reader);
            } else if (type == XML_READER_TYPE_ELEMENT && name == "xf" && inCellXfs) {
                xfFormats.push_back(std::atoi(Attribute(reader, "numFmtId").c_str()));
            }
        });
        // One format-table entry per cell style, so a cell's style index is its format index
        // (shifted past General).
        for (const int id : xfFormats) {
            const auto found = custom.find(id);
            sheet_.formats.push_back(found != custom.end() ? found->second : BuiltInFormat(id));
        }
        styles_ = xfFormats.size();
    }

    void VisitSheet(xmlTextReaderPtr reader)
    {
        const int type = xmlTextReaderNodeType(reader);
        const std::string name = LocalName(reader);
        if (type == XML_READER_TYPE_ELEMENT) {
            if (name == "row") {
                const std::string r = Attribute(reader, "r");
                row_ = r.empty() ? row_ + 1 : std::atoi(r.c_str());
                if (row_ < 1 || row_ > Limits::XlsxRows)
                    Broken("a row number is outside the sheet");
                column_ = 0;
            } else if (name == "c") {
                const std::string reference = Attribute(reader, "r");
                int row = row_;
                int column = column_ + 1;
                if (!reference.empty() && !ParseReference(reference, row, column))
                    Broken("a cell reference is not valid: " + reference);
                if (column > Limits::XlsxColumns || row < 1)
                    Broken("a cell lies outside the sheet");
                row_ = row;
                column_ = column;
                cellType_ = Attribute(reader, "t");
                const std::string style = Attribute(reader, "s");
                const int s = style.empty() ? 0 : std::atoi(style.c_str());
                cellFormat_ = s >= 0 && static_cast<std::size_t>(s) < styles_ ? s + 1 : 0;
                value_.clear();
                inline_.Start();
                if (xmlTextReaderIsEmptyElement(reader))
                    return;
                inCell_ = true;
            } else if (inCell_ && name == "v") {
                inValue_ = !xmlTextReaderIsEmptyElement(reader);
            } else if (inCell_ && name == "is") {
                inInline_ = !xmlTextReaderIsEmptyElement(reader);
            } else if (inInline_) {
                inline_.Visit(reader);
            }
        } else if (type == XML_READER_TYPE_END_ELEMENT) {
            if (name == "c" && inCell_) {
                inCell_ = false;
                StoreCell();
            } else if (name == "v") {
                inValue_ = false;
            } else if (name == "is") {
                inInline_ = false;
            } else if (inInline_) {
                inline_.Visit(reader);
            }
        } else if (inValue_) {
            const xmlChar* text = xmlTextReaderConstValue(reader);
            if (text != nullptr)
                value_ += reinterpret_cast<const char*>(text);
        } else if (inInline_) {
            inline_.Visit(reader);
        }
    }

    void StoreCell()
    {
        Cell cell;
        cell.format = cellFormat_;
        if (cellType_ == "s") {
            double index = -1;
            if (!ParseNumber(value_, index) || index < 0 || index >= static_cast<double>(strings_.size()))
                Broken("a cell refers to a shared string that does not exist");
            cell.kind = Cell::Kind::Text;
            cell.text = strings_[static_cast<std::size_t>(index)];
        } else if (cellType_ == "inlineStr") {
            cell.kind = Cell::Kind::Text;
            cell.text = inline_.Text();
        } else if (cellType_ == "str") {
            cell.kind = Cell::Kind::Text;
            cell.text = FromUTF8(value_);
        } else if (cellType_ == "b") {
            cell.kind = Cell::Kind::Boolean;
            cell.number = value_ == "1" || value_ == "true" ? 1 : 0;
        } else if (cellType_ == "e") {
            cell.kind = Cell::Kind::Error;
            cell.text = FromUTF8(value_);
        } else if (cellType_ == "d") {
            if (!ParseIsoDate(value_, cell.number)) {
                cell.kind = Cell::Kind::Text;
                cell.text = FromUTF8(value_);
            } else {
                cell.kind = Cell::Kind::Number;
                if (cell.format == 0 || !IsDateFormat(sheet_.formats[static_cast<std::size_t>(cell.format)]))
                    cell.format = DateFormat();
            }
        } else if (!value_.empty()) {
            if (!ParseNumber(value_, cell.number))
                Broken("a number cell holds no number");
            cell.kind = Cell::Kind::Number;
        }
        if (cell.kind == Cell::Kind::Empty || (cell.kind == Cell::Kind::Text && cell.text.empty()))
            return;
        if (sheet_.Count() >= Limits::Cells)
            throw Error(Problem::TooLarge, "the worksheet holds more cells than the program reads");
        sheet_.Set(row_, column_, std::move(cell));
    }

    int DateFormat()
    {
        if (dateFormat_ == 0) {
            sheet_.formats.push_back(BuiltInFormat(14));
            dateFormat_ = static_cast<int>(sheet_.formats.size()) - 1;
        }
        return dateFormat_;
    }

    Package package_;
    SheetData sheet_;
    std::vector<std::wstring> strings_;
    std::size_t styles_ = 0;
    int dateFormat_ = 0;
    int row_ = 0;
    int column_ = 0;
    std::string cellType_;
    int cellFormat_ = 0;
    std::string value_;
    TextCollector inline_;
    bool inCell_ = false;
    bool inValue_ = false;
    bool inInline_ = false;
};

} // namespace

bool IsZip(const std::string& bytes)
{
    return bytes.size() >= 4 && bytes[0] == 'P' && bytes[1] == 'K' &&
           ((bytes[2] == '\x03' && bytes[3] == '\x04') || (bytes[2] == '\x05' && bytes[3] == '\x06'));
}

std::optional<SheetData> ReadXlsx(const std::string& bytes)
{
    return WorkbookReader(bytes).Read();
}

} // namespace Spreadsheet
