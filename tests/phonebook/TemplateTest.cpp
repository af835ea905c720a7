// The templates that ship in resources/metadata: the two sheets hold the header rows the pages
// read by, and the database holds the two tables of the group-directory export.
#include <gtest/gtest.h>

#include <memory>
#include <sqlite3.h>

#include "app/phonebook/SheetLayout.h"
#include "app/phonebook/spreadsheet/Workbook.h"
#include "tests/phonebook/SpreadsheetTestSupport.h"
#include "tests/util/TempFolder.h"

namespace {

// Each template's used range must be exactly one row, and that row must equal the SheetLayout
// header list in order: contacts for txl.template, groups for jtmp.template.
TEST(Templates, BothTemplatesHoldTheHeaderRowOnly)
{
    auto headers = [](const char* name) {
        ExcelWorkbook excel;
        const auto worksheet = excel.Open(excel.CreateApplication(), SheetTest::Template(name).wstring());
        const auto size = excel.GetUsedSize(worksheet);
        // A failing expectation here does not stop the lambda, so the header row is still
        // compared.
        EXPECT_EQ(size.rows, 1);
        return excel.ReadRow(excel.GetCells(worksheet), 1, size.columns);
    };
    EXPECT_EQ(headers("txl.template"),
              std::vector<std::wstring>(SheetLayout::ContactHeaders.begin(), SheetLayout::ContactHeaders.end()));
    EXPECT_EQ(headers("jtmp.template"),
              std::vector<std::wstring>(SheetLayout::GroupHeaders.begin(), SheetLayout::GroupHeaders.end()));
}

TEST(Templates, BothTemplatesReadTheSameByXlrd)
{
    SheetTest::ExpectXlrdAgrees(SheetTest::Template("txl.template"));
    SheetTest::ExpectXlrdAgrees(SheetTest::Template("jtmp.template"));
}

// Used as the unique_ptr deleter so the database is closed on every exit, including an early
// return from a failed ASSERT.
struct DatabaseCloser {
    void operator()(sqlite3* database) const { sqlite3_close(database); }
};

std::vector<std::string> Columns(sqlite3* database, const std::string& table)
{
    std::vector<std::string> columns;
    sqlite3_stmt* raw = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(database, ("PRAGMA table_info(" + table + ")").c_str(), -1, &raw, nullptr), SQLITE_OK);
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(raw, sqlite3_finalize);
    while (sqlite3_step(statement.get()) == SQLITE_ROW)
        columns.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 1)));
    return columns;
}

TEST(Templates, TheDatabaseHoldsBothTablesAndGivesIds)
{
    TempFolder folder;
    // The database is opened without SQLITE_OPEN_CREATE, so the open fails unless the copy
    // produced QXN.db.
    ASSERT_TRUE(Spreadsheet::CopyTemplate(SheetTest::Template("data.template").wstring(), folder.wide("QXN.db")));
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open_v2((folder.path() / "QXN.db").c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    std::unique_ptr<sqlite3, DatabaseCloser> database(raw);
    EXPECT_EQ(Columns(database.get(), "InsideContactGroup"), (std::vector<std::string>{"ID", "Name", "ParentID"}));
    EXPECT_EQ(
        Columns(database.get(), "InsideContact"),
        (std::vector<std::string>{"ID", "Name", "Alias", "MobilesTelephone", "MobilesTelephone2", "WorksTelephone",
                                  "WorksTelephone2", "GroupID", "Duty", "Surname", "InitialAndName"}));
    // Both inserts leave ID unset. The second row's ParentID of 1 refers to the first row.
    ASSERT_EQ(sqlite3_exec(database.get(),
                           "INSERT INTO InsideContactGroup (Name, ParentID) VALUES ('销售部', 0);"
                           "INSERT INTO InsideContactGroup (Name, ParentID) VALUES ('华北区', 1);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // A last rowid of 2 after two inserts shows the table started empty and numbered the new rows
    // itself.
    EXPECT_EQ(sqlite3_last_insert_rowid(database.get()), 2);
}

} // namespace
