// The group-directory page end to end: command 5004, copy, checked sync and the export into
// "QXN.db", read back with SQLite.
#include <QPushButton>

#include "app/main/MainDialogIds.h"
#include "app/phonebook/InnerContact.h"
#include "app/phonebook/SheetFile.h"
#include "app/shell/ButtonST.h"
#include "tests/phonebook/PageFixture.h"

namespace PhonebookTest {
namespace {

namespace Type = Data::ResourceType;
using Pairs = std::vector<std::pair<int, int>>;
using Rows = std::vector<std::vector<std::string>>;
using Util::Text::StringOp::FromUTF8;

// The nine fields of every entry.
std::vector<std::vector<std::wstring>> Fields(const std::vector<Data::InnerContactInfo>& entries)
{
    std::vector<std::vector<std::wstring>> fields;
    // Each entry becomes its row under kGroupColumns, so entries read from a sheet and entries
    // from the telephone compare field by field as texts.
    for (const Data::InnerContactInfo& entry : entries)
        fields.push_back(SheetColumns::RowOf<Data::InnerContactInfo>(entry, kGroupColumns));
    return fields;
}

std::vector<Data::InnerContactInfo> StoredEntries(const Standin::PhoneStore& store)
{
    std::vector<Data::InnerContactInfo> entries;
    for (const Standin::DirectoryEntry& stored : store.Directory()) {
        // Aggregate initialization fills InnerContactInfo's fields in their declared order, so the
        // stored fields must be given in that same order.
        entries.push_back({FromUTF8(stored.name), FromUTF8(stored.mobilestelephone), FromUTF8(stored.mobilestelephone2),
                           FromUTF8(stored.workstelephone), FromUTF8(stored.workstelephone2), FromUTF8(stored.duty),
                           FromUTF8(stored.department1), FromUTF8(stored.department2), FromUTF8(stored.department3)});
    }
    return entries;
}

class DirectoryPageTest : public PageFixture {
protected:
    Standin::SampleOptions Sample() const override { return BookSample(7, 120); }

    fs::path Folder() const { return env.Documents() / "Quorrel" / "集团名片"; }

    // A sheet of the working folder whose rows 2, 3, ... hold these cells under the template's
    // header row.
    fs::path MakeSheet(const std::string& name, const std::vector<std::vector<std::wstring>>& rows)
    {
        fs::create_directories(Folder());
        const fs::path path = Folder() / name;
        // Writes through the group template, taking row i of `rows` for each data row and ignoring
        // progress; WriteRows is expected to return 0. An empty `rows` gives a sheet holding only
        // the header row.
        EXPECT_EQ(SheetFile::WriteRows(
                      Wide(path), GroupTemplatePath(), static_cast<int>(rows.size()),
                      [&](int index) { return rows[index]; }, [](int, int) {}),
                  0);
        return path;
    }
};

TEST_F(DirectoryPageTest, ReachedByItsCommandWithoutANavigationButton)
{
    SheetPage& directory = Show(ControlId::NavInnerContact);
    EXPECT_NE(dynamic_cast<InnerContact*>(&directory), nullptr);
    // The directory page has no navigation button of its own and is reached through its command.
    EXPECT_EQ(dialog->navButtons[1], nullptr);
    EXPECT_EQ(directory.statusLabel->labelText, L"120 张");
    EXPECT_EQ(Message(), L"集团名片 120 张");
    EXPECT_EQ(directory.geometry(), QRect(0, 110, 1024, 515));
    EXPECT_EQ(directory.pcList->geometry(), QRect(550, 10, 462, 415));
    // The extra button, which the export tests use, shows on this page; deleting on the telephone
    // does not.
    EXPECT_TRUE(directory.extraButton->isVisible());
    EXPECT_FALSE(directory.phoneDeleteButton->isVisible());
    EXPECT_EQ(directory.toPcButton->toolTip(), QStringLiteral("将电话中当前的内部通讯录同步到本地计算机"));
}

TEST_F(DirectoryPageTest, CopyReadsWindowsOfFiftyAndTheSheetReadsBackTheSame)
{
    Show(ControlId::NavInnerContact);
    // Clears the requests heard while the page opened, so Heard below sees only the copy.
    ForgetHeard();
    Command(ControlId::ToPcButton);
    // 120 entries in windows of fifty: two full windows and a last one of twenty.
    EXPECT_EQ(Heard("query.children"), (Pairs{{0, 49}, {50, 99}, {100, 119}}));
    EXPECT_EQ(Message(), L"集团名片同步到电脑录完成。共同步120条记录");
    const std::vector<fs::path> sheets = Sheets(Folder());
    ASSERT_EQ(sheets.size(), 1u);
    // After the copy the list holds an empty first row and the new sheet's file name.
    EXPECT_EQ(RowTexts(), (std::vector<std::wstring>{L"", Wide(sheets[0].filename())}));

    std::vector<std::wstring> problems;
    // Reading the written sheet back must give exactly the fields the telephone stores, in its
    // order.
    const auto entries = ReadGroupSheet(Wide(sheets[0]), problems, [](int, int) {});
    ASSERT_TRUE(entries.has_value());
    EXPECT_EQ(Fields(*entries), Fields(StoredEntries(phone->Store())));
}

TEST_F(DirectoryPageTest, BadNumbersAreListedAndCancellingSendsNothing)
{
    const std::wstring nbsp = L"\u00A0";
    // Row 2 wraps its number in no-break spaces, which pass the check and are stripped before
    // storing. Row 3's inner space, its empty second mobile and its leading plain space each fail
    // the check.
    MakeSheet(
        "集团名片检查.xls",
        {{L"张三", nbsp + L"13800138000" + nbsp, L"13900139000", L"01066668888", L"801", L"销售部", L"", L"", L"经理"},
         {L"李四", L"138 0000", L"", L" 01066668888", L"802", L"销售部", L"", L"", L""},
         // A row without a name is skipped before its bad number is looked at.
         {L"", L"abc", L"", L"", L"", L"", L"", L"", L""}});
    Show(ControlId::NavInnerContact);
    ASSERT_TRUE(CheckRow(L"集团名片检查.xls"));
    // Problems count sheet rows with the header as row 1 and columns from 1, so 李四's cells are row
    // 3, columns 2 to 4.
    const std::vector<std::wstring> problems{
        L"第 3行2列，字段[手机1]的值 138 0000 无效。",
        L"第 3行3列，字段[手机2]的值  无效。",
        L"第 3行4列，字段[直线]的值  01066668888 无效。",
    };

    ForgetHeard();
    Modal::Hook::NextAnswer(DialogResult::Cancel);
    Command(ControlId::ToPhoneButton);
    EXPECT_EQ(Shown(), std::vector<std::wstring>{ProblemList(problems)});
    EXPECT_TRUE(Heard("create").empty());
    EXPECT_EQ(Message(), L"已取消操作。");

    Modal::Hook::NextAnswer(DialogResult::Ok);
    Command(ControlId::ToPhoneButton);
    // Ok goes on past the problems. Both named rows go in one batch with the reset flag, so the
    // telephone's 120 entries give way to 2.
    EXPECT_EQ(Heard("create"), (Pairs{{1, 2}}));
    EXPECT_EQ(Message(), L"集团名片同步完成。共同步2条记录");
    EXPECT_EQ(page->statusLabel->labelText, L"2 张");
    const std::vector<Data::InnerContactInfo> stored = StoredEntries(phone->Store());
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].mobilestelephone, L"13800138000");
    // The problems only warn: the flagged values are stored unchanged.
    EXPECT_EQ(stored[1].mobilestelephone, L"138 0000");
    EXPECT_EQ(stored[1].workstelephone, L" 01066668888");
}

TEST_F(DirectoryPageTest, ARefusedFirstBatchLeavesTheDirectoryAsItWas)
{
    std::vector<std::vector<std::wstring>> rows;
    // Fifteen rows make a first batch of 10 and a second of 5. With the first refused, the second
    // is never sent.
    for (int i = 0; i < 15; ++i)
        rows.push_back({L"员工" + std::to_wstring(i), L"13800138000", L"13900139000", L"01066668888"});
    MakeSheet("集团名片拒收.xls", rows);
    Show(ControlId::NavInnerContact);
    ASSERT_TRUE(CheckRow(L"集团名片拒收.xls"));
    phone->Inject(Standin::Fault(Standin::FaultKind::Refuse).For("create", Type::GroupDirectory));
    ForgetHeard();
    Modal::Hook::NextAnswer(DialogResult::Ok);
    Command(ControlId::ToPhoneButton);
    EXPECT_EQ(Heard("create"), (Pairs{{1, 10}}));
    EXPECT_EQ(Shown(), std::vector<std::wstring>{ProblemList({L"其中 1 到 15 条记录同步失败。"})});
    EXPECT_EQ(Message(), L"集团名片同步到电话失败。电话没有接收任何记录。");
    // The refused first batch carried the reset, yet the directory and the status label keep their
    // 120 entries.
    EXPECT_EQ(phone->Store().Directory().size(), 120u);
    EXPECT_EQ(page->statusLabel->labelText, L"120 张");
}

TEST_F(DirectoryPageTest, SheetsAreReadByTheColumnsTheTextsNameAndOneWithoutEntriesSendsNothing)
{
    // Made by hand as the page's texts tell: "手机", not "手机1".
    MakeBook(Folder() / "集团名片手写.xls",
             {{L"姓名", L"手机", L"直线", L"一级部门"}, {L"张三", L"13800138000", L"01066668888", L"销售部"}});
    // A sheet with a name column but no number column at all.
    MakeBook(Folder() / "集团名片无号码.xls", {{L"姓名", L"部门"}, {L"李四", L"销售部"}});
    MakeSheet("集团名片空.xls", {});
    Show(ControlId::NavInnerContact);

    ASSERT_TRUE(CheckRow(L"集团名片手写.xls"));
    Command(ControlId::ToPhoneButton);
    // The hand-made header reads "手机" as the first mobile column. No problems are shown, and the
    // one entry replaces the 120.
    EXPECT_TRUE(Shown().empty());
    ASSERT_EQ(phone->Store().Directory().size(), 1u);
    EXPECT_EQ(StoredEntries(phone->Store())[0].mobilestelephone, L"13800138000");
    EXPECT_EQ(StoredEntries(phone->Store())[0].workstelephone, L"01066668888");

    // The first batch of a sync always resets: an empty sheet would have emptied the telephone.
    ASSERT_TRUE(CheckRow(L"集团名片空.xls"));
    ForgetHeard();
    Command(ControlId::ToPhoneButton);
    EXPECT_TRUE(Heard("create").empty());
    EXPECT_EQ(Message(), L"集团名片同步到电话失败。选中的表格中没有记录，没有同步任何记录。");
    EXPECT_EQ(phone->Store().Directory().size(), 1u);

    // Nor does a sheet whose entries would all come without numbers, even for a user who would
    // go on past a list of problems; nor is it exported.
    const std::wstring noNumbers = L"第 1行没有号码列（手机或手机1、手机2、直线），没有读入任何名片。";
    ASSERT_TRUE(CheckRow(L"集团名片无号码.xls"));
    // Ok is queued, yet no problem list appears and nothing is sent: the missing number columns
    // end the send before any problems are listed.
    Modal::Hook::NextAnswer(DialogResult::Ok);
    Command(ControlId::ToPhoneButton);
    EXPECT_TRUE(Shown().empty());
    EXPECT_TRUE(Heard("create").empty());
    EXPECT_EQ(Message(), L"集团名片同步到电话失败。" + noNumbers);
    ASSERT_EQ(phone->Store().Directory().size(), 1u);
    EXPECT_EQ(StoredEntries(phone->Store())[0].name, L"张三");
    // Exporting the same sheet fails for the same reason and writes no QXN.db into the chosen
    // folder.
    const fs::path target = env.Root() / "数据库";
    fs::create_directories(target);
    Modal::Hook::NextFolder(Wide(target));
    Command(ControlId::ExtraButton);
    EXPECT_EQ(Message(), L"导出失败。" + noNumbers);
    EXPECT_FALSE(fs::exists(target / "QXN.db"));
}

TEST_F(DirectoryPageTest, AnInflatedEntryCountAsksForNoWindow)
{
    Show(ControlId::NavInnerContact);
    // A count of a billion is a failed count, so the copy asks for no window, sets the label to 0
    // and writes no sheet.
    phone->Inject(
        Standin::Fault(Standin::FaultKind::InflateCount).For("getcount", Type::GroupDirectory).Counting(1000000000));
    ForgetHeard();
    Modal::Hook::NextAnswer(DialogResult::Ok);
    Command(ControlId::ToPcButton);
    EXPECT_EQ(Message(), L"集团名片同步到电脑工作目录失败。无法从电话获取张数，请检查USB连接。");
    EXPECT_TRUE(Heard("query.children").empty());
    EXPECT_EQ(page->statusLabel->labelText, L"0 张");
    EXPECT_TRUE(Sheets(Folder()).empty());
}

TEST_F(DirectoryPageTest, ExportWritesTheTreeIntoTheDatabaseFile)
{
    // Three department paths, of depth three, two and none, which become the group tree checked
    // below.
    MakeSheet("集团名片导出.xls",
              {{L"张三", L"13800138000", L"", L"", L"", L"销售部", L"华北区", L"北京组", L"经理"},
               {L"李四", L"13800138001", L"", L"", L"", L"销售部", L"华北区", L"", L""},
               {L"王五", L"13800138002", L"", L"", L"", L"", L"", L"", L""}});
    Show(ControlId::NavInnerContact);
    ASSERT_TRUE(CheckRow(L"集团名片导出.xls"));
    const fs::path target = env.Root() / "数据库 目录";
    fs::create_directories(target);
    const fs::path database = target / "QXN.db";

    // Bad numbers in the sheet: the export goes on after the problem list.
    Modal::Hook::NextFolder(Wide(target));
    // The folder chooser gets target. The first Ok goes on past the problem list from the empty
    // number cells, and the second accepts opening the folder.
    Modal::Hook::NextAnswer(DialogResult::Ok);
    Modal::Hook::NextAnswer(DialogResult::Ok);
    Command(ControlId::ExtraButton);
    EXPECT_EQ(Message(), L"导出到数据库文件完成。");
    const std::vector<std::wstring> shown = Shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1], L"是否要打开 数据库文件 所在的目录？\n\n路径：" + Wide(target) + L"\n文件名称：QXN.db");
    EXPECT_EQ(DesktopOpen::Hook::TakeOpened(), std::vector<std::wstring>{Wide(target)});
    // Here groups get IDs from 1 as they are met. Each group holds its parent's ID, and 0 marks a
    // top-level group.
    EXPECT_EQ(Query(database, "SELECT ID, Name, ParentID FROM InsideContactGroup ORDER BY ID"),
              (Rows{{"1", "销售部", "0"}, {"2", "华北区", "1"}, {"3", "北京组", "2"}}));
    // Each entry points at its deepest department: 张三 at 北京组 (3), 李四 at 华北区 (2), and 王五, who has
    // none, at 0. InitialAndName is Alias followed by Name.
    EXPECT_EQ(Query(database, "SELECT Name, Alias, GroupID, Surname, InitialAndName FROM InsideContact ORDER BY ID"),
              (Rows{{"张三", "zs", "3", "张", "zs张三"},
                    {"李四", "ls", "2", "李", "ls李四"},
                    {"王五", "ww", "0", "王", "ww王五"}}));

    // Again without a checked row: the kept sheet, the old file written into (No).
    page->pcList->SetCheck(1, false);
    // With no row checked, the export uses the sheet kept from before. No writes into the existing
    // file, Ok passes the problem list, and Cancel declines opening the folder.
    Modal::Hook::NextFolder(Wide(target));
    Modal::Hook::NextAnswer(DialogResult::No);
    Modal::Hook::NextAnswer(DialogResult::Ok);
    Modal::Hook::NextAnswer(DialogResult::Cancel);
    Command(ControlId::ExtraButton);
    // Writing into the old file adds the three entries again, for 6 in all, while the group table
    // stays at 3 rows.
    EXPECT_EQ(Query(database, "SELECT COUNT(*) FROM InsideContactGroup"), (Rows{{"3"}}));
    EXPECT_EQ(Query(database, "SELECT COUNT(*) FROM InsideContact"), (Rows{{"6"}}));
    EXPECT_TRUE(DesktopOpen::Hook::TakeOpened().empty());

    // Without a spreadsheet engine the old file is not replaced.
    Spreadsheet::Holder::SetNoApplication(true);
    // With no spreadsheet program the sheet cannot be read. Yes answers the replace question and
    // Ok the problem list, yet the file still holds 6 entries.
    Modal::Hook::NextFolder(Wide(target));
    Modal::Hook::NextAnswer(DialogResult::Yes);
    Modal::Hook::NextAnswer(DialogResult::Ok);
    Command(ControlId::ExtraButton);
    EXPECT_EQ(Message(), L"导出失败。无法读取选中的表格");
    EXPECT_EQ(Shown().back(), ProblemList({L"你的电脑没有安装Microsoft Office 或 WPS，请安装其一"}));
    EXPECT_EQ(Query(database, "SELECT COUNT(*) FROM InsideContact"), (Rows{{"6"}}));
    // The setting is made through a static call, so it is cleared before the remaining steps read
    // the sheet again.
    Spreadsheet::Holder::SetNoApplication(false);

    // Cancelling the overwrite question leaves the file alone; cancelling the folder forgets
    // the sheet.
    Modal::Hook::NextFolder(Wide(target));
    // Cancel answers the overwrite question, so the 6 entries stay.
    Modal::Hook::NextAnswer(DialogResult::Cancel);
    Command(ControlId::ExtraButton);
    EXPECT_EQ(Query(database, "SELECT COUNT(*) FROM InsideContact"), (Rows{{"6"}}));
    // An empty folder answer is a cancelled choice, and it clears the kept sheet path.
    Modal::Hook::NextFolder(L"");
    Command(ControlId::ExtraButton);
    EXPECT_TRUE(page->sheetPath.empty());
}

} // namespace
} // namespace PhonebookTest
