#include "app/phonebook/GroupDatabase.h"

#include <memory>
#include <optional>
#include <sqlite3.h>

#include "app/phonebook/PhonebookTexts.h"
#include "app/phonebook/StagedFile.h"
#include "app/phonebook/TransferPlan.h"
#include "util/FileOps.h"
#include "util/Paths.h"
#include "util/StringOp.h"

namespace StringOp = Util::Text::StringOp;

bool OpenDatabase(const std::string& path, sqlite3*& handle)
{
    if (!Util::File::Exist(StringOp::FromUTF8(path)))
        return false;
    return sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK;
}

void CloseDatabase(sqlite3*& handle)
{
    if (handle && sqlite3_close(handle) == SQLITE_OK)
        handle = nullptr;
}

namespace DatabaseExport {
namespace {

struct Finalize {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, Finalize>;

const char* const kFindGroup = "SELECT ID FROM InsideContactGroup WHERE Name = ?1 AND ParentID = ?2";
const char* const kInsertGroup = "INSERT INTO InsideContactGroup (Name, ParentID) VALUES (?1, ?2)";
const char* const kInsertEntry = "INSERT INTO InsideContact (Name, Alias, MobilesTelephone, MobilesTelephone2, "
                                 "WorksTelephone, WorksTelephone2, GroupID, Duty, Surname, InitialAndName) "
                                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)";

// The statements of one export on an open database.
class Writer {
public:
    // False when the database lacks the directory's tables.
    bool Prepare(sqlite3* database)
    {
        return Prepare(database, kFindGroup, findGroup) && Prepare(database, kInsertGroup, insertGroup) &&
            Prepare(database, kInsertEntry, insertEntry);
    }

    // Adds the entry's departments that are not there yet.
    void AddGroups(const Data::InnerContactInfo& entry)
    {
        const int first = entry.department1.empty() ? 0 : Ensure(entry.department1, 0);
        const int second = entry.department2.empty() ? 0 : Ensure(entry.department2, first);
        if (!entry.department3.empty())
            Ensure(entry.department3, second);
    }

    // The entry's group: its deepest department, 0 when it has none or that is not there.
    int GroupOf(const Data::InnerContactInfo& entry)
    {
        const int first = entry.department1.empty() ? 0 : Find(entry.department1, 0);
        const int second = entry.department2.empty() ? 0 : Find(entry.department2, first);
        if (!entry.department3.empty())
            return Find(entry.department3, second);
        return entry.department2.empty() ? first : second;
    }

    bool AddEntry(const Data::InnerContactInfo& entry, int group, const std::string& initials)
    {
        const std::string name = StringOp::ToUTF8(entry.name);
        const std::string surname = entry.name.empty() ? std::string() : StringOp::ToUTF8(entry.name.substr(0, 1));
        sqlite3_stmt* statement = insertEntry.get();
        sqlite3_reset(statement);
        Bind(statement, 1, name);
        Bind(statement, 2, initials);
        Bind(statement, 3, StringOp::ToUTF8(entry.mobilestelephone));
        Bind(statement, 4, StringOp::ToUTF8(entry.mobilestelephone2));
        Bind(statement, 5, StringOp::ToUTF8(entry.workstelephone));
        Bind(statement, 6, StringOp::ToUTF8(entry.workstelephone2));
        sqlite3_bind_int(statement, 7, group);
        Bind(statement, 8, StringOp::ToUTF8(entry.duty));
        Bind(statement, 9, surname);
        Bind(statement, 10, initials + name);
        return sqlite3_step(statement) == SQLITE_DONE;
    }

private:
    static bool Prepare(sqlite3* database, const char* text, Statement& statement)
    {
        sqlite3_stmt* prepared = nullptr;
        const bool ok = sqlite3_prepare_v2(database, text, -1, &prepared, nullptr) == SQLITE_OK;
        statement.reset(prepared);
        return ok && prepared;
    }

    static void Bind(sqlite3_stmt* statement, int index, const std::string& text)
    {
        sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }

    // The ID of the group (name, parent); 0 when there is none.
    int Find(const std::wstring& name, int parent)
    {
        sqlite3_stmt* statement = findGroup.get();
        sqlite3_reset(statement);
        Bind(statement, 1, StringOp::ToUTF8(name));
        sqlite3_bind_int(statement, 2, parent);
        if (sqlite3_step(statement) != SQLITE_ROW)
            return 0;
        const auto* id = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        return id ? StringOp::ToInt(std::string(id), 10) : 0;
    }

    // The group's ID, after adding it when it is not there; 0 when it could not be added.
    int Ensure(const std::wstring& name, int parent)
    {
        if (const int id = Find(name, parent))
            return id;
        sqlite3_stmt* statement = insertGroup.get();
        sqlite3_reset(statement);
        Bind(statement, 1, StringOp::ToUTF8(name));
        sqlite3_bind_int(statement, 2, parent);
        sqlite3_step(statement);
        return Find(name, parent);
    }

    Statement findGroup;
    Statement insertGroup;
    Statement insertEntry;
};

// Closes the database when the export ends, once more when the first close fails.
struct OpenHandle {
    ~OpenHandle()
    {
        CloseDatabase(handle);
        CloseDatabase(handle);
    }
    sqlite3* handle = nullptr;
};

// Settings for a copy that no other program sees until it is finished: each statement still
// commits by itself, but into a journal kept in memory, without waiting for the disk, and under
// one lock held until the database closes. The copy goes to the disk once, when it is whole.
bool WorkAlone(sqlite3* database)
{
    return sqlite3_exec(database,
                        "PRAGMA locking_mode = EXCLUSIVE; PRAGMA journal_mode = MEMORY; "
                        "PRAGMA synchronous = OFF;",
                        nullptr, nullptr, nullptr) == SQLITE_OK;
}

} // namespace

std::wstring TemplatePath()
{
    return Util::GetRootFilePath() + L"/metadata/data.template";
}

Result WriteEntries(sqlite3* database, const std::vector<Data::InnerContactInfo>& entries, const Initials& initials,
                    const Events& events, std::vector<std::wstring>& problems)
{
    Writer writer;
    if (!writer.Prepare(database))
        return Result::OpenFailed;

    const int total = static_cast<int>(entries.size());
    const std::vector<TransferPlan::Span> batches = TransferPlan::Batches(total, TransferPlan::kSyncBatch);
    const int batchCount = static_cast<int>(batches.size());
    for (int b = 0; b < batchCount; ++b) {
        for (int i = batches[b].first - 1; i < batches[b].last; ++i)
            writer.AddGroups(entries[i]);
        events.groups(b + 1, batchCount);
    }
    problems.clear();
    for (const TransferPlan::Span& batch : batches) {
        for (int i = batch.first - 1; i < batch.last; ++i) {
            const Data::InnerContactInfo& entry = entries[i];
            if (!writer.AddEntry(entry, writer.GroupOf(entry), initials(StringOp::FromUnicode(entry.name))))
                problems.push_back(PhonebookText::kEntryNotInserted + entry.name);
        }
        events.entries(batch.last, total);
    }
    return Result::Done;
}

Result Export(const std::wstring& databasePath, const std::wstring& templatePath, bool freshCopy,
              const std::vector<Data::InnerContactInfo>& entries, const Initials& initials, const Events& events,
              std::vector<std::wstring>& problems)
{
    if (!Util::File::Exist(templatePath))
        return Result::TemplateMissing;
    if (!freshCopy && !Util::File::Exist(databasePath))
        return Result::OpenFailed;
    // The statements go into a copy beside the database file, which takes its place once it is
    // whole: a failure on the way leaves the old file as it was.
    const std::string target = StringOp::ToUTF8(databasePath);
    StagedFile staged(target, freshCopy ? StringOp::ToUTF8(templatePath) : target);
    if (!staged.Made())
        return freshCopy ? Result::CopyFailed : Result::OpenFailed;
    {
        OpenHandle database;
        if (!OpenDatabase(staged.Path(), database.handle) || !WorkAlone(database.handle))
            return Result::OpenFailed;
        const Result written = WriteEntries(database.handle, entries, initials, events, problems);
        if (written != Result::Done)
            return written;
    }
    return staged.Commit() ? Result::Done : Result::CopyFailed;
}

} // namespace DatabaseExport
