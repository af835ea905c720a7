// The group-directory export into "QXN.db", read back with SQLite.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sqlite3.h>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "app/phonebook/GroupDatabase.h"
#include "harness/TempEnvironment.h"
#include "tests/phonebook/PhonebookTestSupport.h"
#include "util/StringOp.h"

namespace {

namespace fs = std::filesystem;
using Data::InnerContactInfo;
using Util::Text::StringOp::FromUTF8;
using Util::Text::StringOp::ToUTF8;

// Builds an entry whose telephones and duty are always the same, so entries differ only by name
// and up to three department levels. A level left out is an empty string, and that still counts:
// an empty first level with a filled second makes the second a top-level group.
InnerContactInfo Entry(const std::wstring& name, const std::wstring& d1, const std::wstring& d2 = L"",
                       const std::wstring& d3 = L"")
{
    InnerContactInfo entry;
    entry.name = name;
    entry.mobilestelephone = L"13800138000";
    entry.mobilestelephone2 = L"";
    entry.workstelephone = L"01088886666";
    entry.workstelephone2 = L"8001";
    entry.duty = L"经理";
    entry.department1 = d1;
    entry.department2 = d2;
    entry.department3 = d3;
    return entry;
}

// Initials that show what they were given: "i" and the byte count of the GBK name.
std::string FakeInitials(const std::string& gbkName)
{
    // The count is of GBK bytes, so "张三" gives "i4" and "O'Neil" gives "i6", as the column test
    // expects.
    return "i" + std::to_string(gbkName.size());
}

// Each test gets its own temporary root holding a folder with QXN.db inside. Every progress call
// is recorded as a (done, total) pair in groupSteps or entrySteps.
class ExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder name has Chinese characters and a space, so the path must survive the
        // FromUTF8 conversion in Export.
        folder = env.Root() / "导出 目录";
        fs::create_directories(folder);
        database = folder / "QXN.db";
    }

    // The problem list gets one earlier entry before each call. Tests then find it gone or
    // replaced, which shows that Export starts the list afresh rather than appending to it.
    DatabaseExport::Result Export(const std::vector<InnerContactInfo>& entries, bool freshCopy = true)
    {
        DatabaseExport::Events events;
        events.groups = [this](int done, int total) { groupSteps.emplace_back(done, total); };
        events.entries = [this](int done, int total) { entrySteps.emplace_back(done, total); };
        problems = {L"从表格读入的问题"};
        return DatabaseExport::Export(FromUTF8(database.string()), templatePath, freshCopy, entries, &FakeInitials,
                                      events, problems);
    }

    std::vector<std::vector<std::string>> Query(const std::string& sql) const
    {
        return PhonebookTest::Query(database, sql);
    }

    // Opens a writable connection, unlike Query, which opens read-only; tests use it to add a
    // trigger between exports. If the open fails, ASSERT_EQ leaves this void helper early.
    void Execute(const std::string& sql) const
    {
        sqlite3* handle = nullptr;
        ASSERT_EQ(sqlite3_open(database.c_str(), &handle), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
        sqlite3_close(handle);
    }

    Harness::TempEnvironment env;
    fs::path folder;
    fs::path database;
    // Taken from DatabaseExport::TemplatePath() for each test; the failure test points it
    // elsewhere and later sets it back.
    std::wstring templatePath = DatabaseExport::TemplatePath();
    std::vector<std::wstring> problems;
    std::vector<std::pair<int, int>> groupSteps;
    std::vector<std::pair<int, int>> entrySteps;
};

TEST_F(ExportTest, ThreeLevelTreeHasOneGroupPerParentAndName)
{
    const std::vector<InnerContactInfo> entries{
        Entry(L"张三", L"销售部", L"华北区", L"北京组"),
        Entry(L"李四", L"销售部", L"华北区"),
        Entry(L"王五", L"销售部"),
        Entry(L"赵六", L"技术部", L"华北区"),
        Entry(L"钱七", L""),
        Entry(L"孙八", L"", L"华北区"),
        Entry(L"孙九", L"", L"华北区"),
        Entry(L"周十", L"销售部", L"", L"北京组"),
        Entry(L"吴一", L"销售部", L"华北区", L"北京组"),
        Entry(L"郑二", L"销售部", L"华北区"),
        Entry(L"冯三", L"技术部"),
    };
    ASSERT_EQ(Export(entries), DatabaseExport::Result::Done);
    EXPECT_TRUE(problems.empty());

    using Rows = std::vector<std::vector<std::string>>;
    // IDs follow the order of first appearance. 张三 gives 销售部 1, its 华北区 2 and 北京组 3; 赵六 gives 技术部
    // 4 and its 华北区 5; 孙八 gives a top-level 华北区 6; 周十, whose second level is empty, gives a
    // top-level 北京组 7 rather than a child of 销售部.
    EXPECT_EQ(Query("SELECT ID, Name, ParentID FROM InsideContactGroup ORDER BY ID"),
              (Rows{{"1", "销售部", "0"},
                    {"2", "华北区", "1"},
                    {"3", "北京组", "2"},
                    {"4", "技术部", "0"},
                    {"5", "华北区", "4"},
                    {"6", "华北区", "0"},
                    {"7", "北京组", "0"}}));
    // An entry without departments, 钱七, gets GroupID 0. Repeated paths reuse their group: 吴一 gets
    // 3 and 郑二 gets 2.
    EXPECT_EQ(Query("SELECT Name, GroupID FROM InsideContact ORDER BY ID"),
              (Rows{{"张三", "3"},
                    {"李四", "2"},
                    {"王五", "1"},
                    {"赵六", "5"},
                    {"钱七", "0"},
                    {"孙八", "6"},
                    {"孙九", "6"},
                    {"周十", "7"},
                    {"吴一", "3"},
                    {"郑二", "2"},
                    {"冯三", "4"}}));
    // Progress by batches of ten for the groups, by entries for the rows.
    EXPECT_EQ(groupSteps, (std::vector<std::pair<int, int>>{{1, 2}, {2, 2}}));
    // Eleven entries give two group steps, and an export of none still gives one. Rows are
    // reported at the tenth entry and at the last, with no call at zero.
    EXPECT_EQ(entrySteps, (std::vector<std::pair<int, int>>{{10, 11}, {11, 11}}));
}

// Alias is the fake initials, and InitialAndName joins them to the name. Surname is the first
// character: for "𠀋先生" it is that whole character, and for an empty name it is empty while the
// initials are "i0".
TEST_F(ExportTest, EntryColumnsHoldTheFieldsInitialsAndFirstCharacter)
{
    InnerContactInfo full = Entry(L"张三", L"销售部");
    full.mobilestelephone2 = L"13900139000";
    ASSERT_EQ(Export({full, Entry(L"O'Neil", L""), Entry(L"𠀋先生", L""), Entry(L"", L"")}),
              DatabaseExport::Result::Done);
    // The byte count is computed with FromUnicode rather than written out, so the expectation
    // follows whatever that conversion yields for the rare character.
    const std::string rare = "i" + std::to_string(Util::Text::StringOp::FromUnicode(L"𠀋先生").size());
    using Rows = std::vector<std::vector<std::string>>;
    EXPECT_EQ(Query("SELECT Name, Alias, MobilesTelephone, MobilesTelephone2, WorksTelephone, WorksTelephone2, "
                    "Duty, Surname, InitialAndName FROM InsideContact ORDER BY ID"),
              (Rows{{"张三", "i4", "13800138000", "13900139000", "01088886666", "8001", "经理", "张", "i4张三"},
                    {"O'Neil", "i6", "13800138000", "", "01088886666", "8001", "经理", "O", "i6O'Neil"},
                    {"𠀋先生", rare, "13800138000", "", "01088886666", "8001", "经理", "𠀋", rare + "𠀋先生"},
                    {"", "i0", "13800138000", "", "01088886666", "8001", "经理", "", "i0"}}));
}

TEST_F(ExportTest, WritingIntoTheOldFileAddsTheEntriesAgainAndReusesTheGroups)
{
    const std::vector<InnerContactInfo> entries{Entry(L"张三", L"销售部", L"华北区"), Entry(L"李四", L"销售部")};
    ASSERT_EQ(Export(entries), DatabaseExport::Result::Done);
    ASSERT_EQ(Export(entries, false), DatabaseExport::Result::Done);
    // Writing into the old file finds both groups again instead of adding them: there are still
    // two, and the GroupIDs 2 and 1 match the first run.
    EXPECT_EQ(Query("SELECT COUNT(*) FROM InsideContactGroup")[0][0], "2");
    EXPECT_EQ(Query("SELECT Name, GroupID FROM InsideContact ORDER BY ID"),
              (std::vector<std::vector<std::string>>{{"张三", "2"}, {"李四", "1"}, {"张三", "2"}, {"李四", "1"}}));
    // A fresh copy starts again from the template.
    ASSERT_EQ(Export({Entry(L"王五", L"")}), DatabaseExport::Result::Done);
    // The template holds no groups, so the count falls back to zero.
    EXPECT_EQ(Query("SELECT COUNT(*) FROM InsideContactGroup")[0][0], "0");
    EXPECT_EQ(Query("SELECT Name FROM InsideContact"), (std::vector<std::vector<std::string>>{{"王五"}}));
}

// The first export of no entries only creates the file, so that the trigger has a table to attach
// to.
TEST_F(ExportTest, AnEntryTheDatabaseRefusesIsAProblemAndTheOthersGoIn)
{
    ASSERT_EQ(Export({}), DatabaseExport::Result::Done);
    EXPECT_EQ(groupSteps, (std::vector<std::pair<int, int>>{{1, 1}}));
    Execute("CREATE TRIGGER refuse BEFORE INSERT ON InsideContact WHEN NEW.Name = '李四' "
            "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // The trigger aborts the insert of 李四 only. The export still ends Done, stores the entries
    // before and after it, and records the refusal as one problem naming the entry.
    ASSERT_EQ(Export({Entry(L"张三", L""), Entry(L"李四", L""), Entry(L"王五", L"")}, false),
              DatabaseExport::Result::Done);
    EXPECT_EQ(problems, (std::vector<std::wstring>{L"插入该名片失败，李四"}));
    EXPECT_EQ(Query("SELECT Name FROM InsideContact ORDER BY ID"),
              (std::vector<std::vector<std::string>>{{"张三"}, {"王五"}}));
}

TEST_F(ExportTest, FailuresLeaveNoDatabaseBehind)
{
    templatePath = FromUTF8((env.Root() / "missing.template").string());
    // The template is required even when the old file is written into and no copy is made; neither
    // call creates the database.
    EXPECT_EQ(Export({Entry(L"张三", L"")}), DatabaseExport::Result::TemplateMissing);
    EXPECT_EQ(Export({Entry(L"张三", L"")}, false), DatabaseExport::Result::TemplateMissing);
    EXPECT_FALSE(fs::exists(database));

    templatePath = DatabaseExport::TemplatePath();
    database = env.Root() / "no folder" / "QXN.db";
    // The parent folder does not exist: a fresh copy fails at the copy, while writing into the old
    // file fails at the open.
    EXPECT_EQ(Export({Entry(L"张三", L"")}), DatabaseExport::Result::CopyFailed);
    // Kept with No, but not there.
    EXPECT_EQ(Export({Entry(L"张三", L"")}, false), DatabaseExport::Result::OpenFailed);
    EXPECT_FALSE(fs::exists(database));

    // Kept with No, but not a database.
    database = folder / "QXN.db";
    // Plain text stands where the database should be, so the open fails even though the file
    // exists.
    std::ofstream(database) << "not a database";
    EXPECT_EQ(Export({Entry(L"张三", L"")}, false), DatabaseExport::Result::OpenFailed);
}

// The check compares raw bytes, so any change to the old file fails it, whether the run made a
// fresh copy or wrote into the file.
TEST_F(ExportTest, AFailureHalfWayLeavesTheOldFileAsItWasAndNothingBesideIt)
{
    const auto bytesOf = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    ASSERT_EQ(Export({Entry(L"张三", L"销售部")}), DatabaseExport::Result::Done);
    // A distinctive mode, so the end of the test can tell whether writing into the file kept it.
    fs::permissions(database, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const std::string before = bytesOf(database);
    const std::vector<InnerContactInfo> entries{Entry(L"李四", L"技术部"), Entry(L"王五", L"财务部"),
                                                Entry(L"赵六", L"行政部"), Entry(L"钱七", L"")};
    for (const bool freshCopy : {true, false}) {
        SCOPED_TRACE(freshCopy ? "a fresh copy" : "into the old file");
        // The third entry's initials fail, as a task ends when its window has gone.
        int asked = 0;
        // Throws on the third call, after the initials of two entries have been produced, so the
        // failure comes midway through the rows.
        const DatabaseExport::Initials failing = [&asked](const std::string& gbkName) {
            if (++asked == 3)
                throw std::runtime_error("gone");
            return FakeInitials(gbkName);
        };
        DatabaseExport::Events events;
        events.groups = [](int, int) {};
        events.entries = [](int, int) {};
        EXPECT_THROW(DatabaseExport::Export(FromUTF8(database.string()), templatePath, freshCopy, entries, failing,
                                            events, problems),
                     std::runtime_error);
        EXPECT_TRUE(bytesOf(database) == before) << "the old file changed";
        // Only QXN.db is left, with no copy or journal beside it, after either kind of failed run.
        EXPECT_EQ(PhonebookTest::FolderNames(folder), std::vector<std::string>{"QXN.db"});
    }
    // Written into, the file keeps its permissions; and nothing is left beside it.
    ASSERT_EQ(Export(entries, false), DatabaseExport::Result::Done);
    // Five rows: the one from the first export plus the four, since neither failed run left any.
    EXPECT_EQ(Query("SELECT COUNT(*) FROM InsideContact")[0][0], "5");
    EXPECT_EQ(fs::status(database).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(PhonebookTest::FolderNames(folder), std::vector<std::string>{"QXN.db"});
}

// The template is made read-only, yet the export succeeds and the copy accepts an insert, so the
// read-only mode does not carry over to the database.
TEST_F(ExportTest, ReadOnlyTemplateGivesAWritableDatabase)
{
    const fs::path readOnly = env.Root() / "data.template";
    fs::copy_file(ToUTF8(DatabaseExport::TemplatePath()), readOnly);
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    templatePath = FromUTF8(readOnly.string());
    ASSERT_EQ(Export({Entry(L"张三", L"销售部")}), DatabaseExport::Result::Done);
    EXPECT_EQ(Query("SELECT Name, GroupID FROM InsideContact"), (std::vector<std::vector<std::string>>{{"张三", "1"}}));
}

} // namespace
