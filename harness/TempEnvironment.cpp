/*
 * Creates a fresh temporary root with home, runtime and documents folders below it, and points
 * HOME and the XDG variables at them. The previous value of each variable, or the fact that it was
 * unset, is saved so the destructor can put everything back before deleting the root.
 */
#include "harness/TempEnvironment.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace Harness {

TempEnvironment::TempEnvironment()
{
    const char* tmp = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp; mkdtemp replaces the XXXXXX in place.
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/kt-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::system_error(errno, std::generic_category(), "mkdtemp");
    root_ = pattern;

    std::filesystem::create_directories(Home() / ".config");
    std::filesystem::create_directories(Documents());
    std::filesystem::create_directory(Runtime());
    // owner_all is mode 0700.
    std::filesystem::permissions(Runtime(), std::filesystem::perms::owner_all);

    const std::pair<const char*, std::filesystem::path> variables[] = {
        {"HOME", Home()},
        {"XDG_RUNTIME_DIR", Runtime()},
        {"XDG_DOCUMENTS_DIR", Documents()},
        {"XDG_CONFIG_HOME", Home() / ".config"},
        {"XDG_DATA_HOME", Home() / ".local/share"},
        {"XDG_CACHE_HOME", Home() / ".cache"},
    };
    for (const auto& [name, value] : variables) {
        const char* old = std::getenv(name);
        // An unset variable is recorded as nullopt, so that destruction unsets it rather than
        // leaving it set to an empty value.
        saved_.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
        ::setenv(name, value.c_str(), 1);
    }
}

TempEnvironment::~TempEnvironment()
{
    for (const auto& [name, value] : saved_) {
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
    std::error_code ignored;
    // Errors are ignored so that destruction never throws.
    std::filesystem::remove_all(root_, ignored);
}

} // namespace Harness
