// Makes the templates that ship in resources/metadata: the two sheet templates, BIFF8
// workbooks written by the program's own writer whose first sheet holds the header row, and
// the database template of the group-directory export. Run by hand; the outputs are committed.
//
//   kestrine-make-templates <resources/metadata folder>
#include <cstdio>
#include <memory>
#include <sqlite3.h>
#include <string>

#include "app/phonebook/SheetLayout.h"
#include "app/phonebook/spreadsheet/XlsWriter.h"
#include "util/FileOps.h"
#include "util/StringOp.h"

namespace {

using namespace Spreadsheet;

constexpr std::uint16_t CharacterWidth = 256;

// Column widths in characters, one per header; every column keeps typed digits as text so
// that a number such as 013800138000 is not turned into 13800138000.
template <std::size_t N>
Xls::Book SheetTemplate(const wchar_t* name, const std::array<const wchar_t*, N>& headers,
                        const std::array<int, N>& widths)
{
    Xls::Sheet sheet;
    sheet.name = name;
    for (std::size_t i = 0; i < N; ++i) {
        const auto column = static_cast<std::uint16_t>(i);
        sheet.columns.push_back(
            {column, column, static_cast<std::uint16_t>(widths[i] * CharacterWidth), Xls::Style::Text});
        sheet.cells[{0, static_cast<int>(i)}] = {headers[i], Xls::Style::Header};
    }
    Xls::Book book;
    book.sheets.push_back(std::move(sheet));
    return book;
}

// The two tables of the export; the database gives each group and entry its ID.
constexpr const char* DatabaseSchema = R"(
CREATE TABLE InsideContactGroup (
  ID INTEGER PRIMARY KEY,
  Name TEXT NOT NULL DEFAULT '',
  ParentID INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX InsideContactGroupByName ON InsideContactGroup (Name, ParentID);
CREATE TABLE InsideContact (
  ID INTEGER PRIMARY KEY,
  Name TEXT NOT NULL DEFAULT '',
  Alias TEXT NOT NULL DEFAULT '',
  MobilesTelephone TEXT NOT NULL DEFAULT '',
  MobilesTelephone2 TEXT NOT NULL DEFAULT '',
  WorksTelephone TEXT NOT NULL DEFAULT '',
  WorksTelephone2 TEXT NOT NULL DEFAULT '',
  GroupID INTEGER NOT NULL DEFAULT 0,
  Duty TEXT NOT NULL DEFAULT '',
  Surname TEXT NOT NULL DEFAULT '',
  InitialAndName TEXT NOT NULL DEFAULT ''
);
CREATE INDEX InsideContactByGroup ON InsideContact (GroupID);
)";

struct DatabaseCloser {
    void operator()(sqlite3* database) const { sqlite3_close(database); }
};

bool MakeDatabase(const std::string& path)
{
    std::remove(path.c_str());
    sqlite3* raw = nullptr;
    const int opened = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    std::unique_ptr<sqlite3, DatabaseCloser> database(raw);
    if (opened != SQLITE_OK)
        return false;
    char* message = nullptr;
    if (sqlite3_exec(database.get(), DatabaseSchema, nullptr, nullptr, &message) != SQLITE_OK) {
        std::fprintf(stderr, "make-templates: %s\n", message != nullptr ? message : "schema failed");
        sqlite3_free(message);
        return false;
    }
    return true;
}

bool Save(const std::string& folder, const char* name, const std::string& bytes)
{
    const std::string path = folder + "/" + name;
    if (Util::File::WriteAllContent(Util::Text::StringOp::FromUTF8(path), bytes))
        return true;
    std::fprintf(stderr, "make-templates: cannot write %s\n", path.c_str());
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <resources/metadata folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const bool sheets =
        Save(folder, "txl.template",
             Xls::Write(SheetTemplate(L"通讯录", SheetLayout::ContactHeaders, std::array<int, 4>{12, 10, 18, 10}))) &&
        Save(folder, "jtmp.template",
             Xls::Write(SheetTemplate(L"集团名片", SheetLayout::GroupHeaders,
                                      std::array<int, 9>{12, 16, 16, 16, 10, 14, 14, 14, 12})));
    if (!sheets || !MakeDatabase(folder + "/data.template"))
        return 1;
    std::printf("make-templates: wrote txl.template, jtmp.template and data.template in %s\n", folder.c_str());
    return 0;
}
