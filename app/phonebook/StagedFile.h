#pragma once

#include <optional>
#include <string>
#include <sys/types.h>

// A new version of a file, made as a copy in the file's own folder and moved over the file only
// once it is whole and on the disk: until then the old file stays as it was. A copy that is not
// committed is removed when the object goes.
class StagedFile {
public:
    // Copies `source` (UTF-8 path) for a new version of `target` (UTF-8 path). A version made from
    // the target itself keeps its permissions; one made from another file is a new file of the
    // user's. Made() is false when the copy could not be made.
    StagedFile(const std::string& target, const std::string& source);
    ~StagedFile();

    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    bool Made() const { return !path.empty(); }
    // The copy, to be changed in place before Commit.
    const std::string& Path() const { return path; }
    // Writes the copy to the disk and moves it over the target; false when that failed, and the
    // copy is gone either way.
    bool Commit();

private:
    void Remove();

    std::string target;
    std::string path;
    // The target's permissions, when the new version keeps them.
    std::optional<mode_t> mode;
};
