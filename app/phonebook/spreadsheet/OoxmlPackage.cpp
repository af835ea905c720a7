/*
 * Reads an .xlsx zip archive held in memory and streams its XML parts, event by event, to a
 * Handler. Package opens the archive through minizip with callbacks over the caller's bytes, and
 * keeps only a pointer to them, so those bytes must outlive it. Parse selects an entry by
 * SamePartName, checks its claimed size, and feeds it through PartStream into either the scanner
 * or libxml2's SAX parser. After that it checks the size bound, entry damage and well-formedness,
 * in that order. SaxContext turns libxml2's C callbacks into Handler calls and holds any handler
 * exception until the parser has stopped. Relationships reads a part's .rels the same way and
 * resolves each target to a package part name.
 */
#include "app/phonebook/spreadsheet/OoxmlPackage.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <libxml/parser.h>
#include <minizip/unzip.h>
#include <mutex>
#include <utility>
#include <vector>

#include "app/phonebook/spreadsheet/Limits.h"
#include "app/phonebook/spreadsheet/OoxmlScanner.h"
#include "app/phonebook/spreadsheet/SpreadsheetError.h"

namespace Spreadsheet::Ooxml {
namespace {

[[noreturn]] void TooLarge()
{
    throw Error(Problem::TooLarge, "a part of the workbook is larger than the program reads");
}

// minizip reads the archive from memory through these.
struct MemoryFile {
    const std::string* bytes;
    std::uint64_t at = 0;
};

// Returns the opaque pointer, which is the MemoryFile set in the function table, so every other
// callback gets that MemoryFile as its stream; the file name is ignored.
voidpf OpenMemory(voidpf opaque, const void*, int)
{
    return opaque;
}

uLong ReadMemory(voidpf, voidpf stream, void* buffer, uLong size)
{
    auto* file = static_cast<MemoryFile*>(stream);
    // The remaining count is clamped, so a position past the end gives 0 instead of wrapping: with
    // size 100 and at 120, left is 0 and nothing is copied.
    const std::uint64_t left = file->bytes->size() - std::min<std::uint64_t>(file->at, file->bytes->size());
    const uLong count = static_cast<uLong>(std::min<std::uint64_t>(size, left));
    std::memcpy(buffer, file->bytes->data() + file->at, count);
    file->at += count;
    return count;
}

// Writes report zero bytes, since the archive is only read.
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
    // A seek past the end fails with -1 and leaves the position as it was; a seek to exactly the
    // end is accepted, e.g. size 100 with SEEK_END and offset 0 gives at 100.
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

std::string_view View(const xmlChar* text)
{
    // A null name, as for an element without a namespace, gives an empty view, which SpaceOf maps
    // to None.
    return text != nullptr ? std::string_view(reinterpret_cast<const char*>(text)) : std::string_view();
}

// A parser whose entity declarations made it build a document of its own frees that too.
struct ParserFree {
    void operator()(xmlParserCtxtPtr parser) const
    {
        if (parser->myDoc != nullptr)
            xmlFreeDoc(parser->myDoc);
        xmlFreeParserCtxt(parser);
    }
};

// The part's bytes as the parser pulls them, inflated a chunk at a time and counted against
// the bound, since the size a part claims may lie.
class PartStream : public Source {
public:
    explicit PartStream(unzFile file) : zip_(file) {}
    int Read(char* buffer, int length) override
    {
        // A negative result is a zip or inflate error; returning -1 stops the parser, and Parse
        // then reports the entry as Damaged.
        const int got = unzReadCurrentFile(zip_, buffer, static_cast<unsigned>(length));
        if (got < 0) {
            broken = true;
            return -1;
        }
        total_ += static_cast<std::uint64_t>(got);
        // The count is of the bytes actually inflated, so one byte past the bound stops reading
        // even when the entry's header claimed less.
        if (total_ > Limits::PartBytes) {
            tooLarge = true;
            return -1;
        }
        return got;
    }

    bool broken = false;
    bool tooLarge = false;

private:
    unzFile zip_;
    std::uint64_t total_ = 0;
};

int ReadSource(void* context, char* buffer, int length)
{
    return static_cast<Source*>(context)->Read(buffer, length);
}

// The entry opened for reading, closed on the way out; true when its checksum was wrong.
class OpenEntry {
public:
    // Opens whichever entry is current, so Locate must have selected the part first; a failure
    // calls Damaged.
    explicit OpenEntry(unzFile zip) : zip_(zip)
    {
        if (unzOpenCurrentFile(zip) != UNZ_OK)
            Damaged("a part of the archive cannot be opened");
    }
    // Closes the entry unless CloseWithBadChecksum already did, so the entry is also closed when
    // parsing throws.
    ~OpenEntry()
    {
        if (zip_ != nullptr)
            unzCloseCurrentFile(zip_);
    }
    OpenEntry(const OpenEntry&) = delete;
    OpenEntry& operator=(const OpenEntry&) = delete;
    // exchange clears zip_ so that the destructor does not close the entry a second time.
    bool CloseWithBadChecksum() { return unzCloseCurrentFile(std::exchange(zip_, nullptr)) == UNZ_CRCERROR; }

private:
    unzFile zip_;
};

// Carries the handler through libxml2's C callbacks; an exception thrown by the handler is
// kept here and the parser stopped, since it must not unwind through C frames.
struct SaxContext {
    explicit SaxContext(Handler& target) : handler(&target) {}
    Handler* handler;
    xmlParserCtxtPtr parser = nullptr;
    std::exception_ptr failure;
    // Raised on each start and lowered on each end, so the root is reported at depth 0 and an
    // element's End has the same depth as its Start.
    int depth = 0;
    // The parser hands out one pointer per namespace name, so the last one is worth keeping.
    const xmlChar* lastUri = nullptr;
    Namespace lastSpace = Namespace::None;

    Namespace Space(const xmlChar* uri)
    {
        // The pointers are compared, not the strings, so SpaceOf runs only when the parser hands
        // over a different namespace pointer.
        if (uri != lastUri) {
            lastUri = uri;
            lastSpace = SpaceOf(View(uri));
        }
        return lastSpace;
    }

    // Without entity substitution, which stays off, libxml2 hands an ampersand in an attribute
    // value over as "&#38;" (a part named "a&b.xml" would be looked for as "a&#38;b.xml"). The
    // attributes with one, in copies that say "&"; the rest as they were.
    const unsigned char** Unescaped(const unsigned char** attributes, int count)
    {
        constexpr std::string_view Escaped = "&#38;";
        // Reserving count strings means at most count emplacements and no reallocation, so the
        // data pointers stored for earlier attributes stay valid while later ones are added.
        copies.assign(attributes, attributes + 5 * count);
        texts.clear();
        texts.reserve(static_cast<std::size_t>(count));
        for (std::size_t i = 0; i < copies.size(); i += 5) {
            const std::string_view value(reinterpret_cast<const char*>(copies[i + 3]),
                                         static_cast<std::size_t>(copies[i + 4] - copies[i + 3]));
            if (value.find(Escaped) == std::string_view::npos)
                continue;
            std::string& text = texts.emplace_back();
            // Each "&#38;" adds only its first character and skips all five, so "a&#38;b" becomes
            // "a&b".
            for (std::size_t at = 0; at < value.size();) {
                const bool escaped = value.substr(at, Escaped.size()) == Escaped;
                text += value[at];
                at += escaped ? Escaped.size() : 1;
            }
            copies[i + 3] = reinterpret_cast<const unsigned char*>(text.data());
            copies[i + 4] = reinterpret_cast<const unsigned char*>(text.data() + text.size());
        }
        return copies.data();
    }
    // Both vectors are reused for each element, so the pointers Unescaped returns are valid only
    // during that element's Start call.
    std::vector<const unsigned char*> copies;
    std::vector<std::string> texts;
};

// A cheap check first, so that attributes are copied only when some value contains an ampersand.
bool HasAmpersand(const unsigned char* const* attributes, int count)
{
    for (int i = 0; i < count; ++i) {
        const unsigned char* const* attribute = attributes + 5 * i;
        if (std::memchr(attribute[3], '&', static_cast<std::size_t>(attribute[4] - attribute[3])) != nullptr)
            return true;
    }
    return false;
}

template <typename Action>
void Guarded(void* context, Action action)
{
    auto* sax = static_cast<SaxContext*>(context);
    // After the first failure every later callback is skipped, so the handler sees nothing past
    // the event that threw, and only the first exception is kept.
    if (sax->failure)
        return;
    try {
        action(*sax);
    } catch (...) {
        sax->failure = std::current_exception();
        xmlStopParser(sax->parser);
    }
}

void StartElement(void* context, const xmlChar* name, const xmlChar*, const xmlChar* uri, int, const xmlChar**,
                  int attributeCount, int, const xmlChar** attributes)
{
    Guarded(context, [&](SaxContext& sax) {
        const Element element{sax.Space(uri), reinterpret_cast<const char*>(name), sax.depth++};
        auto values = reinterpret_cast<const unsigned char**>(attributes);
        if (HasAmpersand(values, attributeCount))
            values = sax.Unescaped(values, attributeCount);
        sax.handler->Start(element, Attributes(values, attributeCount));
    });
}

void EndElement(void* context, const xmlChar* name, const xmlChar*, const xmlChar* uri)
{
    Guarded(context, [&](SaxContext& sax) {
        sax.handler->End(Element{sax.Space(uri), reinterpret_cast<const char*>(name), --sax.depth});
    });
}

void Characters(void* context, const xmlChar* text, int length)
{
    Guarded(context, [&](SaxContext& sax) {
        sax.handler->Text(std::string_view(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length)));
    });
}

// Errors are swallowed here; the parser's wellFormed flag carries the result back to ParseXml.
void Silent(void*, xmlErrorPtr)
{}

// Relationship targets are relative to the folder of the part that names them.
std::string ResolvePart(const std::string& fromPart, std::string_view target)
{
    // A leading slash means the package root. Otherwise the target is joined to the folder of
    // fromPart: "worksheets/sheet1.xml" from "xl/workbook.xml" gives "xl/worksheets/sheet1.xml".
    std::string path(target);
    if (!path.empty() && path[0] == '/') {
        path.erase(0, 1);
    } else {
        const size_t slash = fromPart.rfind('/');
        path = (slash == std::string::npos ? "" : fromPart.substr(0, slash + 1)) + path;
    }
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t slash = path.find('/', start);
        const std::string piece = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        // ".." drops the previous piece and is ignored at the root, so "../media/a.png" from
        // "xl/worksheets/s.xml" gives "xl/media/a.png" and no path climbs above the package.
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

// "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels", and the package's own "" gives
// "_rels/.rels".
std::string RelsOf(const std::string& part)
{
    const size_t slash = part.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : part.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? part : part.substr(slash + 1);
    return folder + "_rels/" + name + ".rels";
}

class RelationshipReader : public Handler {
public:
    explicit RelationshipReader(const std::string& part) : part_(part) {}

    void Start(const Element& element, const Attributes& attributes) override
    {
        // Only the children of the root are taken. A repeated Id keeps the last one, and a missing
        // attribute becomes an empty string.
        if (element.depth == 1 && element.Is(Namespace::PackageRelationships, "Relationship"))
            found[std::string(attributes.Get("Id"))] = {std::string(attributes.Get("Type")),
                                                        ResolvePart(part_, attributes.Get("Target"))};
    }
    void End(const Element&) override {}
    void Text(std::string_view) override {}

    std::map<std::string, Relationship> found;

private:
    // Only a reference is kept, so the reader must not outlive the part name it was built with;
    // Relationships keeps both in one scope.
    const std::string& part_;
};

} // namespace

Namespace SpaceOf(std::string_view uri)
{
    if (uri.empty())
        return Namespace::None;
    // Each namespace has a transitional and a strict name, and both map to the same value.
    if (uri == "http://schemas.openxmlformats.org/spreadsheetml/2006/main" ||
        uri == "http://purl.oclc.org/ooxml/spreadsheetml/main")
        return Namespace::Spreadsheet;
    if (uri == "http://schemas.openxmlformats.org/officeDocument/2006/relationships" ||
        uri == "http://purl.oclc.org/ooxml/officeDocument/relationships")
        return Namespace::Relationships;
    if (uri == "http://schemas.openxmlformats.org/package/2006/relationships")
        return Namespace::PackageRelationships;
    if (uri == "http://schemas.openxmlformats.org/package/2006/content-types")
        return Namespace::ContentTypes;
    return Namespace::Other;
}

bool ParseXml(Source& source, Handler& handler)
{
    // Only element, text and CDATA events are wired up. CDATA goes to Text just like ordinary
    // character data, so handlers cannot tell the two apart.
    xmlSAXHandler sax{};
    sax.initialized = XML_SAX2_MAGIC;
    sax.startElementNs = StartElement;
    sax.endElementNs = EndElement;
    sax.characters = Characters;
    sax.cdataBlock = Characters;
    sax.serror = Silent;
    SaxContext context(handler);
    // The parser pulls the part as it goes: cheaper than pushing chunks at it.
    std::unique_ptr<xmlParserCtxt, ParserFree> parser(
        xmlCreateIOParserCtxt(&sax, &context, ReadSource, nullptr, &source, XML_CHAR_ENCODING_NONE));
    if (!parser)
        Damaged("the XML reader could not start");
    context.parser = parser.get();
    // XML_PARSE_NOENT is not among the options, so entities are not substituted, which is why
    // SaxContext undoes the "&#38;" form in attributes.
    xmlCtxtUseOptions(parser.get(), XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    xmlParseDocument(parser.get());
    // A handler's exception is rethrown before well-formedness is looked at, so it comes out in
    // place of a false result.
    if (context.failure)
        std::rethrow_exception(context.failure);
    return parser->wellFormed != 0;
}

std::string_view Attributes::Get(std::string_view localName) const
{
    return Get(Namespace::None, localName);
}

std::string_view Attributes::Get(Namespace space, std::string_view localName) const
{
    // Five pointers per attribute: local name, prefix, namespace, value start, value end.
    for (int i = 0; i < count_; ++i) {
        const unsigned char* const* attribute = values_ + 5 * i;
        // A prefixed attribute has a namespace pointer and an unprefixed one has none, so asking
        // for None matches only unprefixed attributes. A namespaced request also needs SpaceOf of
        // the attribute's namespace to match; the first match wins.
        if ((attribute[2] == nullptr) != (space == Namespace::None) ||
            !NameIs(reinterpret_cast<const char*>(attribute[0]), localName))
            continue;
        if (space == Namespace::None || SpaceOf(View(attribute[2])) == space)
            return std::string_view(reinterpret_cast<const char*>(attribute[3]),
                                    static_cast<std::size_t>(attribute[4] - attribute[3]));
    }
    return {};
}

bool SamePartName(std::string_view one, std::string_view other)
{
    // Only ASCII letters are folded, and the lengths must be equal first, so "XL\Workbook.xml"
    // equals "xl/workbook.xml".
    const auto folded = [](char c) {
        if (c >= 'A' && c <= 'Z')
            return static_cast<char>(c - 'A' + 'a');
        return c == '\\' ? '/' : c;
    };
    return one.size() == other.size() &&
        std::equal(one.begin(), one.end(), other.begin(), [&](char a, char b) { return folded(a) == folded(b); });
}

struct Package::Zip {
    MemoryFile memory;
    unzFile file = nullptr;
    ~Zip()
    {
        if (file != nullptr)
            unzClose(file);
    }

    // Makes the entry of the part the current one; false when there is none.
    bool Locate(const std::string& part) const
    {
        // The name buffer may cut off a longer name, but size_filename gives the full length and
        // is compared first, so a longer name never matches on its prefix alone. Each call scans
        // the entries from the first and stops at the first match.
        std::string name(part.size() + 1, '\0');
        for (int status = unzGoToFirstFile(file); status == UNZ_OK; status = unzGoToNextFile(file)) {
            unz_file_info64 info{};
            // A directory entry that cannot be read ends the search as not found.
            if (unzGetCurrentFileInfo64(file, &info, name.data(), static_cast<uLong>(name.size()), nullptr, 0, nullptr,
                                        0) != UNZ_OK)
                return false;
            if (info.size_filename == part.size() && SamePartName(std::string_view(name.data(), part.size()), part))
                return true;
        }
        return false;
    }
};

Package::Package(const std::string& bytes, XmlReader reader) : zip_(std::make_unique<Zip>()), reader_(reader)
{
    // libxml2 sets up its globals once, before any thread parses.
    static std::once_flag initialised;
    // call_once runs xmlInitParser exactly once, even when several Packages are built on different
    // threads.
    std::call_once(initialised, xmlInitParser);
    zip_->memory.bytes = &bytes;
    zlib_filefunc64_def functions{};
    functions.zopen64_file = OpenMemory;
    functions.zread_file = ReadMemory;
    functions.zwrite_file = WriteMemory;
    functions.ztell64_file = TellMemory;
    functions.zseek64_file = SeekMemory;
    functions.zclose_file = CloseMemory;
    functions.zerror_file = ErrorMemory;
    functions.opaque = &zip_->memory;
    // The name is ignored by OpenMemory; the archive comes from functions.opaque.
    zip_->file = unzOpen2_64("", &functions);
    if (zip_->file == nullptr)
        Damaged("the archive cannot be opened");
}

Package::~Package() = default;

bool Package::Has(const std::string& part) const
{
    return zip_->Locate(part);
}

bool Package::Parse(const std::string& part, Handler& handler) const
{
    unzFile zip = zip_->file;
    if (!zip_->Locate(part))
        return false;
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        Damaged("the archive's directory is broken");
    // The claimed size is checked first and the real one while inflating: a claim may lie.
    if (info.uncompressed_size > Limits::PartBytes)
        TooLarge();
    OpenEntry entry(zip);
    PartStream stream(zip);
    bool wellFormed = true;
    // The scanner is used only for parts whose claimed size is at most ScanLimit; larger parts go
    // to libxml2 even in Scanner mode. When the scanner declines, Declined is thrown and
    // OpenEntry's destructor closes the entry.
    if (reader_ == XmlReader::Scanner && info.uncompressed_size <= ScanLimit) {
        if (ScanXml(stream, handler) == Scan::Declined)
            throw Declined();
    } else {
        wellFormed = ParseXml(stream, handler);
    }
    // The entry is closed before the flags are checked so the checksum result is known. TooLarge
    // is reported ahead of damage, and damage ahead of broken XML.
    const bool crcBad = entry.CloseWithBadChecksum();
    if (stream.tooLarge)
        TooLarge();
    if (stream.broken || crcBad)
        Damaged("the archive's entry " + part + " is broken");
    if (!wellFormed)
        Damaged("the XML of " + part + " is broken or cut short");
    return true;
}

std::map<std::string, Relationship> Package::Relationships(const std::string& part) const
{
    RelationshipReader reader(part);
    // A part without a .rels makes Parse return false, which is ignored here, so the result is an
    // empty map.
    Parse(RelsOf(part), reader);
    return std::move(reader.found);
}

} // namespace Spreadsheet::Ooxml
