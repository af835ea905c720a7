/*
 * Holds an INI file in memory as sections, each an ordered list of key/value pairs. Load reads
 * these line by line and Save writes them back whole. Comment lines are kept as entries under the
 * key ";". Setting a value marks the document modified, and the destructor then saves it to the
 * loaded path unless a Save has run since.
 */
#include "util/IniFile.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "util/FileOps.h"
#include "util/StringOp.h"

namespace Util {
namespace {

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};

constexpr char kCommentKey[] = ";";
// Each read takes at most this many bytes; a longer physical line is read as several lines.
constexpr int kLinePiece = 4095;

} // namespace

IniFile::IniFile(const std::string& path)
{
    if (!path.empty())
        Load(path);
}

IniFile::~IniFile()
{
    // Writes to the path from Load; if that write fails, the changes are lost with the object.
    if (modified && !saved)
        Save(fileName);
}

void IniFile::Load(const std::string& path)
{
    fileName = path;
    // fileName is set before the open, so a missing file still becomes the target of a later Save;
    // sections already held are not cleared, so a second Load appends to them.
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "r"));
    if (!file)
        return;

    std::string current;
    std::vector<std::pair<std::string, std::string>> pending;
    char buffer[kLinePiece + 1];
    for (;;) {
        std::memset(buffer, 0, sizeof buffer);
        if (!std::fgets(buffer, sizeof buffer, file.get()))
            break;
        std::string line(buffer); // a NUL byte ends the line early
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.pop_back();
        // Line ends are already stripped, so this drops empty lines and one-character lines such
        // as a lone "x".
        if (line.size() <= 1)
            continue;
        if (line.front() == '[' && line.back() == ']') {
            // Entries before the first named header wait for the next named section.
            if (!current.empty()) {
                sections.push_back({current, std::move(pending)});
                pending.clear();
            }
            current = line.substr(1, line.size() - 2);
        } else if (line.front() == ';') {
            pending.emplace_back(kCommentKey, line.substr(1));
        } else if (const size_t equals = line.find('='); equals != std::string::npos) {
            // Key and value are split at the first '=' and are not trimmed: "a = b" gives key "a "
            // and value " b".
            pending.emplace_back(line.substr(0, equals), line.substr(equals + 1));
        }
    }
    if (!current.empty())
        sections.push_back({current, std::move(pending)});
}

void IniFile::Save(const std::string& path) const
{
    std::string text;
    for (const Section& section : sections) {
        text += "[" + section.name + "]\n";
        for (const auto& [key, value] : section.entries)
            text += (key == kCommentKey ? ";" + value : key + "=" + value) + "\n";
    }
    // Lines end with CR LF on disk; the file is replaced whole so a failed write keeps the old one.
    text = Text::StringOp::Replace(text, "\n", "\r\n");
    const std::string& target = path.empty() ? fileName : path;
    if (!File::WriteAllContent(Text::StringOp::FromUTF8(target), text))
        return;
    // The flags are mutable because Save is const; after a failed write they stay as they were.
    modified = false;
    saved = true;
}

std::string IniFile::GetPropertyValue(const std::string& section, const std::string& key) const
{
    for (const Section& candidate : sections) {
        if (candidate.name != section)
            continue;
        for (const auto& [entryKey, value] : candidate.entries)
            if (entryKey == key)
                return value;
        // Only the first section with this name is searched; a missing key and a missing section
        // both give an empty string.
        return {};
    }
    return {};
}

void IniFile::SetPropertyValue(const std::string& section, const std::string& key, const std::string& value)
{
    modified = true;
    saved = false;
    for (Section& candidate : sections) {
        if (candidate.name != section)
            continue;
        for (auto& entry : candidate.entries) {
            if (entry.first == key) {
                entry.second = value;
                return;
            }
        }
        candidate.entries.emplace_back(key, value);
        return;
    }
    // Unknown keys and sections are appended, so Save keeps the loaded order and puts additions
    // last.
    sections.push_back({section, {{key, value}}});
}

std::map<std::string, std::string> IniFile::GetSectionProperties(const std::string& section) const
{
    std::map<std::string, std::string> properties;
    for (const Section& candidate : sections) {
        if (candidate.name != section)
            continue;
        // A duplicate key keeps its first value, because emplace leaves an existing key alone.
        for (const auto& [key, value] : candidate.entries)
            if (key != kCommentKey)
                properties.emplace(key, value);
        break;
    }
    return properties;
}

} // namespace Util
