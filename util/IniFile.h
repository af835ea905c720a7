#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Util {

// An INI text file held in memory: ordered sections of ordered key/value entries.
// A changed document that was never saved is written back by the destructor.
class IniFile {
public:
    struct Section {
        std::string name;
        std::vector<std::pair<std::string, std::string>> entries;
    };

    explicit IniFile(const std::string& path = "");
    IniFile(const IniFile& other) = default;
    IniFile& operator=(const IniFile& other) = default;
    ~IniFile();

    void Load(const std::string& path);
    void Save(const std::string& path) const;
    std::string GetPropertyValue(const std::string& section, const std::string& key) const;
    void SetPropertyValue(const std::string& section, const std::string& key, const std::string& value);
    std::map<std::string, std::string> GetSectionProperties(const std::string& section) const;

    const std::vector<Section>& Sections() const { return sections; }

private:
    std::string fileName;
    mutable bool modified = false;
    mutable bool saved = false;
    std::vector<Section> sections;
};

} // namespace Util
