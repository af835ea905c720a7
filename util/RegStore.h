#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "util/Reg.h"

// The files behind Util::Reg: where keys live and how a key's values are kept.
namespace Util::RegStore {

struct Value {
    std::string name; // UTF-8
    DWORD type = REG_NONE;
    std::string data;
};

// "<config>/Kestrine/registry", config being $XDG_CONFIG_HOME, else ~/.config.
std::filesystem::path Root();
// The folder a key would have: one encoded folder name per level.
std::filesystem::path KeyFolder(HKEY root, const std::wstring& subKey);
// The folder of an existing key, matching each level without regard to ASCII case; empty when missing.
std::filesystem::path FindKey(HKEY root, const std::wstring& subKey);

// The key's values; ERROR_KEY_DELETED when its folder is gone, ERROR_BADDB when the file is damaged.
long Load(const std::filesystem::path& key, std::vector<Value>& values);
// Replaces the key's values file as a whole, so a failure leaves the old file in place.
long Save(const std::filesystem::path& key, const std::vector<Value>& values);
// Load, `change`, Save under the key's lock, so that writers of other values of the same key,
// in this process or another, lose nothing.
long Update(const std::filesystem::path& key, const std::function<void(std::vector<Value>&)>& change);

// Whether two value or key names are the same name.
bool SameName(const std::string& a, const std::string& b);

} // namespace Util::RegStore
