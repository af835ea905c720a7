#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

// The zip package of an .xlsx, read from memory, with its XML parts streamed through SAX so
// that a part of any size takes bounded memory.
namespace Spreadsheet::Ooxml {

// The attributes of one element, found by local name (a prefixed r:id is found as "id").
class Attributes {
public:
    Attributes(const unsigned char** values, int count) : values_(values), count_(count) {}
    std::string_view Get(std::string_view localName) const;

private:
    const unsigned char** values_;
    int count_;
};

// Receives the events of one part; element names are local names.
class Handler {
public:
    virtual ~Handler() = default;
    virtual void Start(std::string_view name, const Attributes& attributes) = 0;
    virtual void End(std::string_view name) = 0;
    virtual void Text(std::string_view text) = 0;
};

struct Relationship {
    std::string type;
    std::string target; // the part's name in the package
};

class Package {
public:
    // Throws Error(Damaged) when the bytes are no readable zip archive.
    explicit Package(const std::string& bytes);
    ~Package();
    Package(const Package&) = delete;
    Package& operator=(const Package&) = delete;

    bool Has(const std::string& part) const;
    // Streams the part through the handler; false when there is no such part. Throws Error:
    // Damaged for broken XML or a broken entry, TooLarge past Limits::PartBytes, and whatever the
    // handler throws.
    bool Parse(const std::string& part, Handler& handler) const;
    // The relationships of a part ("" for the package's own), by id; empty when it has none.
    std::map<std::string, Relationship> Relationships(const std::string& part) const;

private:
    struct Zip;
    std::unique_ptr<Zip> zip_;
};

} // namespace Spreadsheet::Ooxml
