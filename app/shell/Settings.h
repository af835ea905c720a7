#pragma once

#include <string>

// The settings file "/Quorrel/setting.dat" under the documents folder: section "PathSetting"
// with one working folder (UTF-8) for each of the group directory, the contact book and the
// call records.
namespace Settings {

constexpr const char* kSection = "PathSetting";
constexpr const char* kInnerContactKey = "InnerContact";
constexpr const char* kContactKey = "Contact";
constexpr const char* kCallRecordKey = "CallRecord";

struct WorkingFolders {
    std::wstring innerContact;
    std::wstring contact;
    std::wstring callRecord;
};

// The documents folder followed by "/Quorrel".
std::wstring DataFolder();
std::wstring FilePath();

// Reads the file; when it does not exist, creates the three default folders and a new file
// naming them. A file that cannot be written leaves the defaults in the result all the same.
WorkingFolders LoadOrCreate();

// Writes one key of the section, creating an empty file first when there is none.
void Store(const char* key, const std::wstring& folder);

} // namespace Settings
