/*
 * Test helper that makes a unique folder under the system's temporary folder with mkdtemp and
 * deletes it, with everything in it, when the object goes out of scope. Copying is disabled, so
 * only one object removes a given folder. wide() gives the folder, or a path under it, as a wide
 * string decoded from UTF-8.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "util/StringOp.h"

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kestrine-util-XXXXXX").string();
        // mkdtemp fills in the XXXXXX in place, which is why the pattern's writable buffer is
        // passed.
        path_ = mkdtemp(pattern.data());
    }
    ~TempFolder()
    {
        std::error_code ignored;
        // Owner permissions are added back first, so a test that made the folder unwritable
        // doesn't block removal. Errors are ignored so the destructor never throws.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::wstring wide(const std::string& relative = "") const
    {
        return Util::Text::StringOp::FromUTF8((relative.empty() ? path_ : path_ / relative).string());
    }

private:
    std::filesystem::path path_;
};
