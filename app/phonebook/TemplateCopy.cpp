/*
 * Copies the template with std::filesystem, converting both wide paths to UTF-8 first.
 */
#include "app/phonebook/TemplateCopy.h"

#include <filesystem>
#include <system_error>

#include "util/StringOp.h"

bool CopyTemplate(const std::wstring& from, const std::wstring& to)
{
    namespace fs = std::filesystem;
    using Util::Text::StringOp::ToUTF8;
    const fs::path target(ToUTF8(to));
    std::error_code error;
    if (!fs::copy_file(fs::path(ToUTF8(from)), target, fs::copy_options::overwrite_existing, error))
        return false;
    // A failure to add the owner's read and write bits is ignored, because the copy is already
    // made.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, error);
    return true;
}
