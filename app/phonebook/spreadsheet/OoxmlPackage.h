#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

// The zip package of an .xlsx, read from memory, with its XML parts streamed through SAX so
// that a part of any size takes bounded memory.
namespace Spreadsheet::Ooxml {

// The namespaces the reader looks at. Extensions reuse the local names of the spreadsheet
// namespace (an x15:workbookPr beside the workbook's own), so names count only with their
// namespace.
enum class Namespace : unsigned char {
    None, // an attribute without a prefix
    Other,
    Spreadsheet, // SpreadsheetML, transitional or strict
    Relationships, // the r: attributes that name a part's relationships
    PackageRelationships, // the .rels parts
    ContentTypes, // [Content_Types].xml
};

// The namespace a namespace name stands for.
Namespace SpaceOf(std::string_view uri);

// A name from the parser (NUL-terminated) against another, without measuring it first: names
// are compared for every element and attribute of a sheet.
inline bool NameIs(const char* name, std::string_view other)
{
    std::size_t i = 0;
    for (; i < other.size(); ++i)
        if (name[i] != other[i])
            return false;
    return name[i] == '\0';
}

struct Element {
    Namespace space;
    const char* name; // the local name
    int depth; // 0 for the root element

    bool Named(std::string_view localName) const { return NameIs(name, localName); }
    bool Is(Namespace inSpace, std::string_view localName) const { return space == inSpace && Named(localName); }
};

// The attributes of one element.
class Attributes {
public:
    Attributes(const unsigned char** values, int count) : values_(values), count_(count) {}
    // An attribute without a namespace prefix, by name.
    std::string_view Get(std::string_view localName) const;
    std::string_view Get(Namespace space, std::string_view localName) const;
    // Calls visit(namespace name or nullptr, local name, value) for each attribute, the names as
    // in Element: one pass for an element whose attributes are all wanted.
    template <typename Visit>
    void ForEach(Visit visit) const
    {
        for (int i = 0; i < count_; ++i) {
            const unsigned char* const* attribute = values_ + 5 * i;
            visit(reinterpret_cast<const char*>(attribute[2]), reinterpret_cast<const char*>(attribute[0]),
                  std::string_view(reinterpret_cast<const char*>(attribute[3]),
                                   static_cast<std::size_t>(attribute[4] - attribute[3])));
        }
    }

private:
    const unsigned char** values_;
    int count_;
};

// Receives the events of one part.
class Handler {
public:
    virtual ~Handler() = default;
    virtual void Start(const Element& element, const Attributes& attributes) = 0;
    virtual void End(const Element& element) = 0;
    virtual void Text(std::string_view text) = 0;
};

// Pulls the bytes of a part: up to `length` into `buffer`; the count, 0 at the end, -1 when
// the part cannot be read.
class Source {
public:
    virtual ~Source() = default;
    virtual int Read(char* buffer, int length) = 0;
};

// Streams XML through libxml2; false when it is not well formed or the source failed. What the
// handler throws comes out after the parser has stopped.
bool ParseXml(Source& source, Handler& handler);

// Which reader a package streams its parts through. The scanner (OoxmlScanner.h) gives the
// same events as libxml2 on what it reads and declines the rest; libxml2 reads everything.
enum class XmlReader { Scanner, Libxml2 };

// Thrown by Package::Parse when the scanner declined a part: its handler has seen part of the
// events, so the caller reads the package again with XmlReader::Libxml2.
struct Declined {};

// Part names compare without letter case, as in the package format, and with a backslash as a
// slash: packages zipped again on Windows name their entries so.
bool SamePartName(std::string_view one, std::string_view other);

struct Relationship {
    std::string type;
    std::string target; // the part's name in the package
};

class Package {
public:
    // Throws Error(Damaged) when the bytes are no readable zip archive.
    explicit Package(const std::string& bytes, XmlReader reader = XmlReader::Libxml2);
    ~Package();
    Package(const Package&) = delete;
    Package& operator=(const Package&) = delete;

    // Part names compare as SamePartName does.
    bool Has(const std::string& part) const;
    // Streams the part through the handler; false when there is no such part. Throws Error:
    // Damaged for broken XML or a broken entry, TooLarge past Limits::PartBytes, and whatever the
    // handler throws; Declined as above.
    bool Parse(const std::string& part, Handler& handler) const;
    // The relationships of a part ("" for the package's own), by id; empty when it has none.
    std::map<std::string, Relationship> Relationships(const std::string& part) const;

private:
    struct Zip;
    std::unique_ptr<Zip> zip_;
    XmlReader reader_;
};

} // namespace Spreadsheet::Ooxml
