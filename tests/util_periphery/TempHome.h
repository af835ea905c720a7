#pragma once

#include <filesystem>
#include <string>

// A private temporary folder that stands in for the user's home and XDG folders for one test.
class TempHome {
public:
    TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;
    ~TempHome();

    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};
