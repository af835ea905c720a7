#include "app/phonebook/spreadsheet/OoxmlScanner.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace Spreadsheet::Ooxml {
namespace {

// Thrown inside the scanner at the first thing it does not read; never leaves it.
struct Decline {};

// A start tag longer than this is left to libxml2.
constexpr std::size_t MaxTag = 1024 * 1024;
constexpr std::size_t FirstBuffer = 64 * 1024;
// Far below libxml2's bounds of 50 000 bytes a name and 256 levels.
constexpr std::size_t MaxName = 1000;
constexpr int MaxDepth = 128;
constexpr std::size_t MaxAttributes = 256;

constexpr std::string_view XmlNamespace = "http://www.w3.org/XML/1998/namespace";
constexpr std::string_view XmlnsNamespace = "http://www.w3.org/2000/xmlns/";

enum : unsigned char { NameStart = 1, NameRest = 2, Text = 4, Value = 8, Blank = 16 };

constexpr std::array<unsigned char, 256> MakeClasses()
{
    std::array<unsigned char, 256> classes{};
    for (int c = 0x20; c < 0x80; ++c)
        classes[c] = Text | Value;
    classes['\t'] = classes['\n'] = Text;
    for (const char c : {'<', '&', ']'})
        classes[static_cast<unsigned char>(c)] &= ~Text;
    for (const char c : {'<', '&', '"', '\''})
        classes[static_cast<unsigned char>(c)] &= ~Value;
    for (int c = 'a'; c <= 'z'; ++c)
        classes[c] |= NameStart | NameRest;
    for (int c = 'A'; c <= 'Z'; ++c)
        classes[c] |= NameStart | NameRest;
    classes['_'] |= NameStart | NameRest;
    for (int c = '0'; c <= '9'; ++c)
        classes[c] |= NameRest;
    classes['-'] |= NameRest;
    classes['.'] |= NameRest;
    for (const char c : {' ', '\t', '\n', '\r'})
        classes[static_cast<unsigned char>(c)] |= Blank;
    return classes;
}

// Text: copied as it is in character data. Value: the same inside an attribute value (quotes
// are looked at apart). Blank: white space between markup. Names are ASCII here.
constexpr std::array<unsigned char, 256> Classes = MakeClasses();

bool Is(char c, unsigned char kind)
{
    return (Classes[static_cast<unsigned char>(c)] & kind) != 0;
}

// The length of the UTF-8 sequence at `at` (up to `end`) that encodes a character XML allows;
// 0 when more bytes are needed to tell; throws Decline for anything else.
std::size_t CharacterLength(const char* at, const char* end)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(at[i]); };
    const auto continuation = [&](std::size_t i) { return (byte(i) & 0xC0) == 0x80; };
    const unsigned char lead = byte(0);
    std::size_t length = lead >= 0xC2 && lead <= 0xDF ? 2
        : lead >= 0xE0 && lead <= 0xEF                ? 3
        : lead >= 0xF0 && lead <= 0xF4                ? 4
                                                      : 0;
    if (length == 0)
        throw Decline();
    if (static_cast<std::size_t>(end - at) < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i)
        if (!continuation(i))
            throw Decline();
    // Overlong forms, surrogates, U+FFFE and U+FFFF, and past U+10FFFF.
    if ((lead == 0xE0 && byte(1) < 0xA0) || (lead == 0xED && byte(1) >= 0xA0) ||
        (lead == 0xEF && byte(1) == 0xBF && byte(2) >= 0xBE) || (lead == 0xF0 && byte(1) < 0x90) ||
        (lead == 0xF4 && byte(1) >= 0x90))
        throw Decline();
    return length;
}

bool Allowed(std::uint32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
        (c >= 0x10000 && c <= 0x10FFFF);
}

// Writes the UTF-8 form of an allowed character; the count of bytes.
std::size_t PutUtf8(char* out, std::uint32_t c)
{
    if (c < 0x80) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<char>(0xC0 | (c >> 6));
        out[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (c >> 12));
        out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (c >> 18));
    out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (c & 0x3F));
    return 4;
}

// The reference "&...;" that starts `text`, written in UTF-8 at `out` (never longer than the
// reference); the length of the reference, 0 when more bytes are needed to tell. Throws Decline
// for entities other than the five predefined ones and for characters XML does not allow.
std::size_t Reference(std::string_view text, char* out, std::size_t& written)
{
    constexpr std::size_t Longest = 12; // "&#x0010FFFF;"
    const std::size_t semicolon = text.substr(0, Longest).find(';');
    if (semicolon == std::string_view::npos) {
        if (text.size() >= Longest)
            throw Decline();
        return 0;
    }
    const std::string_view name = text.substr(1, semicolon - 1);
    static constexpr std::pair<std::string_view, char> Predefined[] = {
        {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"apos", '\''}, {"quot", '"'}};
    for (const auto& [entity, c] : Predefined)
        if (name == entity) {
            out[0] = c;
            written = 1;
            return semicolon + 1;
        }
    if (name.size() < 2 || name[0] != '#')
        throw Decline();
    const bool hex = name[1] == 'x';
    const std::string_view digits = name.substr(hex ? 2 : 1);
    if (digits.empty() || digits.size() > 8)
        throw Decline();
    std::uint32_t value = 0;
    for (const char d : digits) {
        int digit = -1;
        if (d >= '0' && d <= '9')
            digit = d - '0';
        else if (hex && d >= 'a' && d <= 'f')
            digit = d - 'a' + 10;
        else if (hex && d >= 'A' && d <= 'F')
            digit = d - 'A' + 10;
        if (digit < 0)
            throw Decline();
        value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
    }
    if (!Allowed(value))
        throw Decline();
    written = PutUtf8(out, value);
    return semicolon + 1;
}

class Scanner {
public:
    Scanner(Source& source, Handler& handler) : source_(source), handler_(handler), buffer_(FirstBuffer + 1) {}

    void Run()
    {
        Prolog();
        StartTag();
        while (!open_.empty()) {
            CharacterData();
            if (!Have(2))
                throw Decline();
            if (At(1) == '/')
                EndTag();
            else if (Is(At(1), NameStart))
                StartTag();
            else
                throw Decline();
        }
        Epilog();
    }

private:
    // A QName in the buffer: offsets from at_ of its start, its colon (or none) and its end.
    struct Name {
        std::size_t start = 0;
        std::size_t colon = 0;
        std::size_t end = 0;
        bool prefixed() const { return colon != 0; }
    };
    struct RawAttribute {
        Name name;
        std::size_t value = 0; // after the opening quote
        std::size_t valueEnd = 0;
        bool plain = true; // no reference and no white space to normalise
    };
    struct Binding {
        std::string prefix; // empty for the default namespace
        std::string uri;
        Namespace space;
    };
    struct OpenElement {
        std::size_t name; // in names_: the QName, then NUL
        std::size_t qnameLength;
        std::size_t local; // offset of the local name within the QName
        Namespace space;
        std::size_t bindings; // bindings_.size() before the element's own
        int defaultBinding; // index in bindings_, -1 for none
    };

    char At(std::size_t offset) const { return buffer_[at_ + offset]; }
    char* Data(std::size_t offset) { return buffer_.data() + at_ + offset; }
    std::size_t Left() const { return end_ - at_; }

    // Reads more of the part after what is left; false at its end. Offsets from at_ stay valid.
    bool More()
    {
        if (ended_)
            return false;
        if (at_ > 0) {
            std::memmove(buffer_.data(), buffer_.data() + at_, end_ - at_);
            end_ -= at_;
            at_ = 0;
        }
        if (end_ + 1 == buffer_.size()) {
            if (end_ >= MaxTag)
                throw Decline();
            buffer_.resize(2 * end_ + 1);
        }
        const int got = source_.Read(buffer_.data() + end_, static_cast<int>(buffer_.size() - 1 - end_));
        if (got < 0)
            throw Decline();
        if (got == 0) {
            ended_ = true;
            return false;
        }
        total_ += static_cast<std::uint64_t>(got);
        if (total_ > ScanLimit)
            throw Decline();
        end_ += static_cast<std::size_t>(got);
        // A NUL past the data stops every loop that runs over a class of bytes.
        buffer_[end_] = '\0';
        return true;
    }

    // True when `count` bytes from at_ are in the buffer, reading more as needed.
    bool Have(std::size_t count)
    {
        while (Left() < count)
            if (!More())
                return false;
        return true;
    }

    void SkipBlanks()
    {
        for (;;) {
            while (at_ < end_ && Is(buffer_[at_], Blank))
                ++at_;
            if (at_ < end_ || !More())
                return;
        }
    }

    // An optional byte-order mark and XML declaration of version 1.0 in UTF-8, white space, and
    // the root's "<".
    void Prolog()
    {
        Have(3);
        if (Left() >= 3 && std::string_view(Data(0), 3) == "\xEF\xBB\xBF")
            at_ += 3;
        if (Have(6) && std::string_view(Data(0), 5) == "<?xml" && Is(At(5), Blank))
            Declaration();
        SkipBlanks();
        if (!Have(2) || At(0) != '<' || !Is(At(1), NameStart))
            throw Decline();
    }

    void Declaration()
    {
        constexpr std::size_t Longest = 256;
        Have(Longest);
        const std::string_view text(Data(0), std::min(Left(), Longest));
        const std::size_t close = text.find("?>");
        if (close == std::string_view::npos)
            throw Decline();
        std::string_view rest = text.substr(5, close - 5);
        const auto blanks = [&] {
            std::size_t count = 0;
            while (count < rest.size() && Is(rest[count], Blank))
                ++count;
            rest.remove_prefix(count);
            return count;
        };
        // name = "value" or 'value', one of `values`, after white space.
        const auto pseudoAttribute = [&](std::string_view name, std::initializer_list<std::string_view> values) {
            const std::string_view saved = rest;
            if (blanks() == 0 || !rest.starts_with(name)) {
                rest = saved;
                return false;
            }
            rest.remove_prefix(name.size());
            blanks();
            if (rest.empty() || rest[0] != '=')
                throw Decline();
            rest.remove_prefix(1);
            blanks();
            if (rest.empty() || (rest[0] != '"' && rest[0] != '\''))
                throw Decline();
            const std::size_t end = rest.find(rest[0], 1);
            if (end == std::string_view::npos)
                throw Decline();
            const std::string_view value = rest.substr(1, end - 1);
            if (std::find(values.begin(), values.end(), value) == values.end())
                throw Decline();
            rest.remove_prefix(end + 1);
            return true;
        };
        if (!pseudoAttribute("version", {"1.0"}))
            throw Decline();
        pseudoAttribute("encoding", {"UTF-8", "utf-8"});
        pseudoAttribute("standalone", {"yes", "no"});
        blanks();
        if (!rest.empty())
            throw Decline();
        at_ += close + 2;
    }

    void Epilog()
    {
        SkipBlanks();
        if (Left() > 0)
            throw Decline();
    }

    // A QName from `offset`; false when the buffer ends first.
    bool ScanName(std::size_t offset, Name& name)
    {
        name.start = offset;
        name.colon = 0;
        std::size_t i = offset;
        for (;;) {
            if (!Is(At(i), NameStart)) {
                if (at_ + i >= end_)
                    return false;
                throw Decline();
            }
            ++i;
            while (Is(At(i), NameRest))
                ++i;
            if (At(i) != ':' || name.colon != 0)
                break;
            name.colon = i++;
        }
        if (at_ + i >= end_)
            return false;
        if (i - offset > MaxName)
            throw Decline();
        name.end = i;
        return true;
    }

    std::size_t SkipBlanksAt(std::size_t offset) const
    {
        while (Is(At(offset), Blank))
            ++offset;
        return offset;
    }

    // The start tag at at_, whole, without changing a byte: false when the buffer ends first.
    bool ScanStartTag()
    {
        attributes_.clear();
        if (!ScanName(1, element_))
            return false;
        std::size_t i = element_.end;
        for (;;) {
            const std::size_t before = i;
            i = SkipBlanksAt(i);
            if (at_ + i >= end_)
                return false;
            if (At(i) == '>') {
                empty_ = false;
                tagEnd_ = i + 1;
                return true;
            }
            if (At(i) == '/') {
                if (at_ + i + 1 >= end_)
                    return false;
                if (At(i + 1) != '>')
                    throw Decline();
                empty_ = true;
                tagEnd_ = i + 2;
                return true;
            }
            if (i == before || attributes_.size() == MaxAttributes)
                throw Decline();
            RawAttribute& attribute = attributes_.emplace_back();
            if (!ScanName(i, attribute.name))
                return false;
            i = SkipBlanksAt(attribute.name.end);
            if (at_ + i >= end_)
                return false;
            if (At(i) != '=')
                throw Decline();
            i = SkipBlanksAt(i + 1);
            if (at_ + i >= end_)
                return false;
            const char quote = At(i);
            if (quote != '"' && quote != '\'')
                throw Decline();
            attribute.value = ++i;
            for (;;) {
                while (Is(At(i), Value))
                    ++i;
                const char c = At(i);
                if (c == quote)
                    break;
                if (at_ + i >= end_)
                    return false;
                if (c == '"' || c == '\'') {
                    ++i;
                } else if (c == '&' || c == '\t' || c == '\n' || c == '\r') {
                    attribute.plain = false;
                    ++i;
                } else if (static_cast<unsigned char>(c) >= 0x80) {
                    const std::size_t length = CharacterLength(Data(i), buffer_.data() + end_);
                    if (length == 0)
                        return false;
                    i += length;
                } else {
                    throw Decline();
                }
            }
            attribute.valueEnd = i++;
        }
    }

    // An attribute value as libxml2 gives it: references replaced, white space (a CR LF pair as
    // one) made spaces. Decoded where it stands, since it only shrinks.
    std::string_view DecodeValue(RawAttribute& attribute)
    {
        char* const value = Data(attribute.value);
        const std::size_t length = attribute.valueEnd - attribute.value;
        if (attribute.plain)
            return {value, length};
        std::size_t out = 0;
        for (std::size_t i = 0; i < length;) {
            const char c = value[i];
            if (c == '&') {
                std::size_t written = 0;
                const std::size_t used = Reference(std::string_view(value + i, length - i), value + out, written);
                if (used == 0)
                    throw Decline();
                i += used;
                out += written;
            } else if (c == '\t' || c == '\n' || c == '\r') {
                value[out++] = ' ';
                i += c == '\r' && i + 1 < length && value[i + 1] == '\n' ? 2 : 1;
            } else {
                value[out++] = value[i++];
            }
        }
        return {value, out};
    }

    std::string_view View(std::size_t from, std::size_t to) const { return {buffer_.data() + at_ + from, to - from}; }
    std::string_view Prefix(const Name& name) const { return View(name.start, name.colon); }
    std::string_view Local(const Name& name) const
    {
        return View(name.prefixed() ? name.colon + 1 : name.start, name.end);
    }

    // The binding of a prefix in scope, or nullptr.
    const Binding* Bound(std::string_view prefix) const
    {
        for (auto binding = bindings_.rbegin(); binding != bindings_.rend(); ++binding)
            if (binding->prefix == prefix)
                return &*binding;
        return nullptr;
    }

    // The namespace declarations of the start tag, as libxml2 takes them; the rest it reports
    // as faults or drops are declined.
    void Declare(int& defaultBinding)
    {
        const std::size_t first = bindings_.size();
        for (RawAttribute& attribute : attributes_) {
            if (!IsDeclaration(attribute))
                continue;
            const Name& name = attribute.name;
            const bool isDefault = !name.prefixed();
            const std::string_view prefix = isDefault ? std::string_view() : Local(name);
            const std::string_view uri = DecodeValue(attribute);
            // libxml2 keeps an ampersand in a namespace name as "&#38;".
            if (prefix == "xml" || prefix == "xmlns" || uri == XmlNamespace || uri == XmlnsNamespace ||
                (!isDefault && uri.empty()) || uri.find('&') != std::string_view::npos)
                throw Decline();
            for (std::size_t i = first; i < bindings_.size(); ++i)
                if (bindings_[i].prefix == prefix)
                    throw Decline();
            bindings_.push_back({std::string(prefix), std::string(uri), SpaceOf(uri)});
            if (isDefault)
                defaultBinding = static_cast<int>(bindings_.size()) - 1;
        }
    }

    // "xmlns" or "xmlns:prefix".
    bool IsDeclaration(const RawAttribute& attribute) const
    {
        return attribute.name.prefixed() ? Prefix(attribute.name) == "xmlns" : Local(attribute.name) == "xmlns";
    }

    void StartTag()
    {
        while (!ScanStartTag()) {
            // Twice as much before the next try, so a long tag is scanned a few times only.
            const std::size_t had = Left();
            bool more = false;
            while (Left() < 2 * had && More())
                more = true;
            if (!more)
                throw Decline();
        }
        const int depth = static_cast<int>(open_.size());
        if (depth >= MaxDepth)
            throw Decline();
        const std::size_t bindingMark = bindings_.size();
        int defaultBinding = open_.empty() ? -1 : open_.back().defaultBinding;
        Declare(defaultBinding);

        // The element's namespace.
        const Binding* binding = nullptr;
        if (element_.prefixed()) {
            const std::string_view prefix = Prefix(element_);
            if (prefix == "xml" || prefix == "xmlns" || (binding = Bound(prefix)) == nullptr)
                throw Decline();
        } else if (defaultBinding >= 0) {
            binding = &bindings_[static_cast<std::size_t>(defaultBinding)];
        }
        const Namespace space = binding != nullptr && !binding->uri.empty() ? binding->space : Namespace::None;

        // The attributes, five pointers each as libxml2 hands them over: local name, prefix,
        // namespace name, value start, value end.
        values_.clear();
        int count = 0;
        for (RawAttribute& attribute : attributes_) {
            const std::string_view prefix = attribute.name.prefixed() ? Prefix(attribute.name) : std::string_view();
            const std::string_view local = Local(attribute.name);
            if (IsDeclaration(attribute))
                continue;
            const char* uri = nullptr;
            if (attribute.name.prefixed()) {
                if (prefix == "xml") {
                    uri = XmlNamespace.data();
                } else {
                    const Binding* bound = Bound(prefix);
                    if (bound == nullptr)
                        throw Decline();
                    uri = bound->uri.c_str();
                }
            }
            for (int other = 0; other < count; ++other) {
                const char* otherName = reinterpret_cast<const char*>(values_[static_cast<std::size_t>(5 * other)]);
                if (NameIs(otherName, local))
                    throw Decline();
            }
            const std::string_view value = DecodeValue(attribute);
            // The local name ends with a NUL written over the "=" or blank that follows it.
            *Data(attribute.name.end) = '\0';
            values_.push_back(reinterpret_cast<const unsigned char*>(local.data()));
            values_.push_back(nullptr);
            values_.push_back(reinterpret_cast<const unsigned char*>(uri));
            values_.push_back(reinterpret_cast<const unsigned char*>(value.data()));
            values_.push_back(reinterpret_cast<const unsigned char*>(value.data() + value.size()));
            ++count;
        }

        // The QName is kept for the end tag.
        const std::string_view qname = View(element_.start, element_.end);
        const std::size_t local = element_.prefixed() ? element_.colon + 1 - element_.start : 0;
        open_.push_back({names_.size(), qname.size(), local, space, bindingMark, defaultBinding});
        names_.append(qname).push_back('\0');
        const char* name = names_.c_str() + open_.back().name + local;
        const std::size_t tagEnd = tagEnd_;
        const bool empty = empty_;
        handler_.Start(Element{space, name, depth}, Attributes(values_.data(), count));
        at_ += tagEnd;
        if (empty)
            Close();
    }

    void Close()
    {
        const OpenElement element = open_.back();
        open_.pop_back();
        handler_.End(
            Element{element.space, names_.c_str() + element.name + element.local, static_cast<int>(open_.size())});
        names_.resize(element.name);
        bindings_.resize(element.bindings);
    }

    void EndTag()
    {
        const OpenElement& element = open_.back();
        const std::string_view qname(names_.data() + element.name, element.qnameLength);
        if (!Have(2 + qname.size() + 1))
            throw Decline();
        if (std::string_view(Data(2), qname.size()) != qname)
            throw Decline();
        std::size_t i = 2 + qname.size();
        for (;;) {
            i = SkipBlanksAt(i);
            if (at_ + i < end_)
                break;
            if (!More())
                throw Decline();
        }
        if (At(i) != '>')
            throw Decline();
        at_ += i + 1;
        Close();
    }

    // Character data up to the next "<", handed over as it is decoded (in place, since it
    // only shrinks) whenever the buffer runs out.
    void CharacterData()
    {
        std::size_t read = at_;
        std::size_t write = at_;
        const auto handOver = [&] {
            if (write > at_)
                handler_.Text(std::string_view(buffer_.data() + at_, write - at_));
            at_ = read;
            write = read;
        };
        // Hands over what is decoded and reads more, keeping the undecoded rest.
        const auto more = [&] {
            handOver();
            if (!More())
                throw Decline();
            read = write = at_;
        };
        for (;;) {
            char* const data = buffer_.data();
            const std::size_t start = read;
            while (Is(data[read], Text))
                ++read;
            if (write != start)
                std::memmove(data + write, data + start, read - start);
            write += read - start;
            const char c = buffer_[read];
            if (c == '<') {
                handOver();
                return;
            }
            if (read == end_) {
                more();
            } else if (c == '&') {
                std::size_t written = 0;
                const std::size_t used =
                    Reference(std::string_view(buffer_.data() + read, end_ - read), buffer_.data() + write, written);
                if (used == 0) {
                    if (ended_)
                        throw Decline();
                    more();
                    continue;
                }
                read += used;
                write += written;
            } else if (c == '\r' || c == ']') {
                // A CR LF pair is one line end, and "]]>" may not stand in text: both need
                // what follows, and an element cut short after them is declined anyway.
                if (read + 2 >= end_) {
                    more();
                    continue;
                }
                if (c == '\r') {
                    buffer_[write++] = '\n';
                    read += buffer_[read + 1] == '\n' ? 2 : 1;
                    continue;
                }
                if (buffer_[read + 1] == ']' && buffer_[read + 2] == '>')
                    throw Decline();
                buffer_[write++] = buffer_[read++];
            } else if (static_cast<unsigned char>(c) >= 0x80) {
                const std::size_t length = CharacterLength(data + read, data + end_);
                if (length == 0) {
                    if (ended_)
                        throw Decline();
                    more();
                    continue;
                }
                std::memmove(data + write, data + read, length);
                read += length;
                write += length;
            } else {
                throw Decline();
            }
        }
    }

    Source& source_;
    Handler& handler_;
    // The part's bytes from at_ to end_, and a NUL after them.
    std::vector<char> buffer_;
    std::size_t at_ = 0;
    std::size_t end_ = 0;
    bool ended_ = false;
    std::uint64_t total_ = 0;

    Name element_;
    std::vector<RawAttribute> attributes_;
    std::size_t tagEnd_ = 0;
    bool empty_ = false;
    std::vector<const unsigned char*> values_;

    std::vector<OpenElement> open_;
    std::string names_;
    std::vector<Binding> bindings_;
};

} // namespace

Scan ScanXml(Source& source, Handler& handler)
{
    Scanner scanner(source, handler);
    try {
        scanner.Run();
    } catch (const Decline&) {
        return Scan::Declined;
    }
    return Scan::Done;
}

} // namespace Spreadsheet::Ooxml
