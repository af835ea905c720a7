/*
 * Turns a value tree into indented text by appending everything to one string in TextBuilder, then
 * writing that string to the stream in a single call. Each type has its own Value overload, and
 * the UnknownElement overload dispatches to them through Visit. The level argument counts the tabs
 * of the enclosing container. The caller indents a value's first line, so Value indents only the
 * inner lines and the closing bracket, which lets WriteNested start partway down a tree.
 */
#include "json/Writer.h"

#include <charconv>
#include <cmath>
#include <string>

namespace json {
namespace {

class TextBuilder {
public:
    void Value(const UnknownElement& element, unsigned level)
    {
        // The generic lambda picks, by the held type, the matching overload below at the same
        // level.
        element.Visit([this, level](const auto& value) { Value(value, level); });
    }

    void Value(const Object& object, unsigned level)
    {
        if (object.Empty()) {
            text_ += "{}";
            return;
        }
        text_ += "{\n";
        // For {"a":1,"b":[]} at level 0 this gives four lines: an opening brace, TAB"a" : 1 with a
        // trailing comma, TAB"b" : [] without one, and a closing brace.
        for (auto member = object.Begin(); member != object.End(); ++member) {
            Indent(level + 1);
            Quoted(member->name);
            text_ += " : ";
            Value(member->element, level + 1);
            if (member + 1 != object.End())
                text_ += ',';
            text_ += '\n';
        }
        Indent(level);
        text_ += '}';
    }

    void Value(const Array& array, unsigned level)
    {
        if (array.Empty()) {
            text_ += "[]";
            return;
        }
        text_ += "[\n";
        for (auto element = array.Begin(); element != array.End(); ++element) {
            Indent(level + 1);
            Value(*element, level + 1);
            if (element + 1 != array.End())
                text_ += ',';
            text_ += '\n';
        }
        Indent(level);
        text_ += ']';
    }

    void Value(const Number& number, unsigned)
    {
        const double value = number.Value();
        // Throwing here, before any digits are appended, leaves out.write in WriteText unreached,
        // so the stream receives nothing.
        if (!std::isfinite(value))
            throw Exception("Number cannot be written: " + std::string(std::isnan(value) ? "NaN" : "infinity"));
        // General notation with 20 significant digits, as a stream at precision 20 prints it,
        // but independent of the global locale.
        char digits[64];
        // Trailing zeros are dropped as with %.20g, so 500001 gives "500001". At 20 digits,
        // however, 0.1 gives "0.10000000000000000555", which shows the binary error of the double.
        const auto result = std::to_chars(std::begin(digits), std::end(digits), value, std::chars_format::general, 20);
        // result.ptr marks the end of the digits, since to_chars writes no terminator.
        text_.append(digits, result.ptr);
    }

    void Value(const String& string, unsigned) { Quoted(string.Value()); }
    void Value(const Boolean& boolean, unsigned) { text_ += boolean.Value() ? "true" : "false"; }
    void Value(const Null&, unsigned) { text_ += "null"; }

    const std::string& Text() const { return text_; }

private:
    void Indent(unsigned level) { text_.append(level, '\t'); }

    // Byte-wise: GBK trail bytes and UTF-8 sequences go out as they are.
    void Quoted(const std::string& bytes)
    {
        text_ += '"';
        for (const char byte : bytes) {
            switch (byte) {
            case '"': text_ += "\\\""; break;
            case '\\': text_ += "\\\\"; break;
            case '\b': text_ += "\\b"; break;
            case '\f': text_ += "\\f"; break;
            case '\n': text_ += "\\n"; break;
            case '\r': text_ += "\\r"; break;
            case '\t': text_ += "\\t"; break;
            default:
                if (static_cast<unsigned char>(byte) < 0x20) {
                    // A raw control byte would make the text unreadable for any JSON reader.
                    static constexpr char hex[] = "0123456789abcdef";
                    text_ += "\\u00";
                    text_ += hex[static_cast<unsigned char>(byte) >> 4];
                    text_ += hex[static_cast<unsigned char>(byte) & 0x0F];
                } else {
                    text_ += byte;
                }
            }
        }
        text_ += '"';
    }

    std::string text_;
};

template <class T>
void WriteText(const T& value, std::ostream& out, unsigned level = 0)
{
    // The whole text is built first so that a failure leaves the stream untouched.
    TextBuilder builder;
    // Called on the concrete type, so an Object or Array goes straight to its overload without the
    // Visit dispatch.
    builder.Value(value, level);
    out.write(builder.Text().data(), static_cast<std::streamsize>(builder.Text().size()));
}

} // namespace

void Writer::Write(const Object& object, std::ostream& out)
{
    WriteText(object, out);
}

void Writer::Write(const Array& array, std::ostream& out)
{
    WriteText(array, out);
}

void Writer::Write(const UnknownElement& element, std::ostream& out)
{
    WriteText(element, out);
}

void Writer::WriteNested(const UnknownElement& element, unsigned level, std::ostream& out)
{
    WriteText(element, out, level);
}

} // namespace json
