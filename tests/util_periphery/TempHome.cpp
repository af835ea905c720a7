/*
 * Creates a uniquely named folder under the system temp directory with config, runtime and
 * Documents inside, points HOME and the XDG variables at them, and deletes the tree on destruction
 * without throwing.
 */
#include "TempHome.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>

TempHome::TempHome()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "kestrine-periphery-XXXXXX").string();
    // mkdtemp rewrites the XXXXXX in place, so pattern holds the real path afterwards.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder");
    path_ = pattern;
    for (const char* sub : {"config", "runtime", "Documents"})
        std::filesystem::create_directory(path_ / sub);
    setenv("HOME", path_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (path_ / "config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (path_ / "runtime").c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", (path_ / "Documents").c_str(), 1);
}

TempHome::~TempHome()
{
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}
