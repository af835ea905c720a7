#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Harness {

// Points HOME, XDG_RUNTIME_DIR, XDG_DOCUMENTS_DIR and the XDG config, data and cache folders at a
// fresh temporary folder for as long as it lives, then restores them and removes the folder.
// Each instance has its own folder, so tests may run in parallel processes. Create it before
// starting threads that read the environment (setenv is not thread-safe).
//
//   <root>/home          HOME (config, data and cache below it)
//   <root>/run           XDG_RUNTIME_DIR, mode 0700: device interfaces live under it
//   <root>/Documents     XDG_DOCUMENTS_DIR, the documents folder
class TempEnvironment {
public:
    TempEnvironment();
    ~TempEnvironment();

    TempEnvironment(const TempEnvironment&) = delete;
    TempEnvironment& operator=(const TempEnvironment&) = delete;

    const std::filesystem::path& Root() const { return root_; }
    std::filesystem::path Home() const { return root_ / "home"; }
    std::filesystem::path Runtime() const { return root_ / "run"; }
    std::filesystem::path Documents() const { return root_ / "Documents"; }

private:
    std::filesystem::path root_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

} // namespace Harness
