#pragma once

#include <algorithm>
#include <string>
#include <string_view>

#include "app/phonebook/spreadsheet/OoxmlPackage.h"
#include "app/phonebook/spreadsheet/OoxmlScanner.h"

// The scanner held against libxml2: the events each gives for the same bytes, as text. Used by
// the scanner's tests and its fuzz target.
namespace XmlEvents {

using namespace Spreadsheet::Ooxml;

// Hands out the bytes `chunk` at a time, so the reader's buffer runs out in odd places.
class MemorySource : public Source {
public:
    MemorySource(std::string_view bytes, std::size_t chunk) : bytes_(bytes), chunk_(std::max<std::size_t>(chunk, 1)) {}
    int Read(char* buffer, int length) override
    {
        const std::size_t count = std::min({bytes_.size(), chunk_, static_cast<std::size_t>(length)});
        std::copy_n(bytes_.data(), count, buffer);
        bytes_.remove_prefix(count);
        return static_cast<int>(count);
    }

private:
    std::string_view bytes_;
    std::size_t chunk_;
};

// Every event with its namespace, name, depth and attributes (their namespace too); the text
// between two tags as one piece, however the reader cut it.
class Log : public Handler {
public:
    void Start(const Element& element, const Attributes& attributes) override
    {
        Flush();
        text_ += "<" + Name(element);
        attributes.ForEach([&](const char* space, const char* name, std::string_view value) {
            text_ += " " + (space != nullptr ? "{" + std::string(space) + "}" : std::string()) + name + "=[" +
                std::string(value) + "]";
        });
        text_ += ">";
    }
    void End(const Element& element) override
    {
        Flush();
        text_ += "</" + Name(element) + ">";
    }
    void Text(std::string_view text) override { pending_ += text; }

    std::string Take()
    {
        Flush();
        return text_;
    }

private:
    static std::string Name(const Element& element)
    {
        return std::to_string(static_cast<int>(element.space)) + ":" + element.name + "@" +
            std::to_string(element.depth);
    }
    void Flush()
    {
        if (!pending_.empty())
            text_ += "{" + pending_ + "}";
        pending_.clear();
    }

    std::string text_;
    std::string pending_;
};

struct Outcome {
    bool accepted; // libxml2: well formed; the scanner: read to the end, not declined
    std::string events;
};

inline Outcome WithLibxml2(std::string_view xml)
{
    MemorySource source(xml, 4096);
    Log log;
    const bool wellFormed = ParseXml(source, log);
    return {wellFormed, log.Take()};
}

inline Outcome WithScanner(std::string_view xml, std::size_t chunk)
{
    MemorySource source(xml, chunk);
    Log log;
    const bool done = ScanXml(source, log) == Scan::Done;
    return {done, log.Take()};
}

} // namespace XmlEvents
