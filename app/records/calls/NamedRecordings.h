#pragma once

#include <string>
#include <unordered_map>

#include "app/records/calls/CallRecordIndex.h"

namespace CallRecords {

// How many entries of the index name each recording file, so that a deletion removes a file only
// with the last entry that names it. Paths are compared after their "." and ".." steps are
// resolved, with and without the length some entries append after a "@".
class NamedRecordings {
public:
    explicit NamedRecordings(const CallRecordIndex& index);

    // An entry with these recording paths (its "rcPath") has joined the index.
    void Add(const std::wstring& rcPath);
    // An entry with these recording paths has left the index.
    void Release(const std::wstring& rcPath);
    // Whether an entry still in the index names the file.
    bool IsNamed(const std::wstring& file) const;

private:
    void Count(const std::wstring& rcPath, int change);

    std::unordered_map<std::string, int> names;
};

} // namespace CallRecords
