#pragma once

#include <functional>
#include <string>
#include <vector>

#include "protocol/InnerContact.h"

struct sqlite3;

// The group directory as a database file for the telephone, "QXN.db": a copy of the database
// template with the tree of departments in InsideContactGroup and one row per entry in
// InsideContact. Every statement is prepared with bound values and commits by itself.

// Opens an existing database file (path in UTF-8) for reading and writing. A failed open may
// still leave a handle, which the caller closes.
bool OpenDatabase(const std::string& path, sqlite3*& handle);
void CloseDatabase(sqlite3*& handle);

namespace DatabaseExport {

enum class Result {
    Done,
    TemplateMissing,
    CopyFailed,
    OpenFailed, // not opened, or not a database with the directory's tables
};

struct Events {
    // Batches of ten entries analysed for their groups, of all batches.
    std::function<void(int done, int total)> groups;
    // Entries added, of all entries.
    std::function<void(int done, int total)> entries;
};

// The initials of a name given in GBK, as the page base makes them.
using Initials = std::function<std::string(const std::string& gbkName)>;

std::wstring TemplatePath();

// Runs the export's statements on an open database: the groups of every entry, then one row per
// entry. A group is one (parent, name): a first-level group has parent 0, a deeper one the group
// above it. An entry that cannot be added adds the problem "插入该名片失败，" + its name.
// OpenFailed when the database lacks the directory's tables.
Result WriteEntries(sqlite3* database, const std::vector<Data::InnerContactInfo>& entries, const Initials& initials,
                    const Events& events, std::vector<std::wstring>& problems);

// Writes the entries into the database at `databasePath`: a fresh copy of the template at
// `templatePath` when `freshCopy` is set, else the file that is there, whose groups are reused by
// name. The work is done on a copy in the same folder that replaces the file only once it is
// complete, so the file stays whole whatever happens before; nothing else is left behind.
Result Export(const std::wstring& databasePath, const std::wstring& templatePath, bool freshCopy,
              const std::vector<Data::InnerContactInfo>& entries, const Initials& initials, const Events& events,
              std::vector<std::wstring>& problems);

} // namespace DatabaseExport
