// The contact-book page end to end: the main window, the stand-in telephone and real sheets.
#include <algorithm>
#include <fstream>

#include "app/main/MainDialogIds.h"
#include "app/phonebook/Contact.h"
#include "app/phonebook/PhonebookTexts.h"
#include "protocol/DeviceRequest.h"
#include "tests/phonebook/PageFixture.h"

namespace PhonebookTest {
namespace {

using Standin::Fault;
using Standin::FaultKind;
namespace Type = Data::ResourceType;
using Pairs = std::vector<std::pair<int, int>>;

const std::wstring checkUsb = L"请检查USB是否连接。如果连接，可能连接出现问题，请重新连接";

std::vector<Data::CardInfo> Cards(int count)
{
    std::vector<Data::CardInfo> cards;
    for (int i = 1; i <= count; ++i)
        cards.push_back(
            {L"联系人" + std::to_wstring(i), L"lxr", L"1380013" + std::to_wstring(8000 + i), std::to_wstring(i % 5)});
    return cards;
}

std::vector<Data::CardInfo> StoredCards(const Standin::PhoneStore& store)
{
    std::vector<Data::CardInfo> cards;
    for (const Standin::Card& card : store.Cards()) {
        using Util::Text::StringOp::ToUnicode;
        cards.push_back({ToUnicode(card.name), ToUnicode(card.pyt), ToUnicode(card.tel), std::to_wstring(card.type)});
    }
    return cards;
}

// The four fields of every card.
std::vector<std::vector<std::wstring>> Fields(const std::vector<Data::CardInfo>& cards)
{
    std::vector<std::vector<std::wstring>> fields;
    for (const Data::CardInfo& card : cards)
        fields.push_back(SheetColumns::RowOf<Data::CardInfo>(card, kContactColumns));
    return fields;
}

class ContactPageTest : public PageFixture {
protected:
    fs::path Folder() const { return env.Documents() / "Quorrel" / "通讯录"; }

    // A sheet of the working folder, made before the page lists the folder.
    fs::path MakeSheet(const std::string& name, const std::vector<Data::CardInfo>& cards)
    {
        fs::create_directories(Folder());
        const fs::path path = Folder() / name;
        EXPECT_EQ(WriteContactSheet(Wide(path), cards, [](int, int) {}), 0);
        return path;
    }

    // Plugs the telephone back in, waits for the link and shows the page again.
    void PlugBackIn()
    {
        phone->Plug();
        dialog->OnDeviceChange();
        EXPECT_TRUE(WaitFor([] { return UsbPort::IsOpen() && !Data::DeviceRequest::LinkLost(); }));
        ShowAgain();
    }

    // Switches to the home page and back.
    void ShowAgain()
    {
        dialog->OnCommand(ControlId::NavHome);
        dialog->OnCommand(ControlId::NavContact);
        Drain();
    }

    static std::wstring Done() { return ProgressBar::GetInstance()->doneLabel->text().toStdWString(); }

    std::vector<Data::CardInfo> ReadBack(const fs::path& path)
    {
        std::vector<std::wstring> problems;
        const auto cards = ReadContactSheet(Wide(path), problems, [](int, int) {});
        EXPECT_TRUE(problems.empty());
        return cards.value_or(std::vector<Data::CardInfo>{});
    }
};

TEST_F(ContactPageTest, CopyToComputerReadsSevenCardsInTwoWindowsIntoANewSheet)
{
    SheetPage& contact = Show(ControlId::NavContact);
    EXPECT_EQ(contact.statusLabel->labelText, L"7 张");
    EXPECT_EQ(g_contactCountRead, 7);
    EXPECT_EQ(RowTexts(), std::vector<std::wstring>{L""});
    ForgetHeard();
    Command(ControlId::ToPcButton);
    EXPECT_EQ(Heard("query.children"), (Pairs{{0, 4}, {5, 6}}));
    EXPECT_EQ(Message(), L"通讯录同步到电脑录完成。共同步7条记录");

    const std::vector<fs::path> sheets = Sheets(Folder());
    ASSERT_EQ(sheets.size(), 1u);
    const std::wstring name = Wide(sheets[0].filename());
    EXPECT_EQ(name.rfind(L"通讯录", 0), 0u);
    EXPECT_EQ(name.substr(name.size() - 4), L".xls");
    EXPECT_EQ(RowTexts(), (std::vector<std::wstring>{L"", name}));
    EXPECT_EQ(Fields(ReadBack(sheets[0])), Fields(StoredCards(phone->Store())));
}

TEST_F(ContactPageTest, LaterShowsAskForTheCountAgainOnlyWhenItIsNotKnown)
{
    phone->Unplug();
    UsbPort::DeviceChange();
    dialog = std::make_unique<CKestrineDlg>();
    dialog->OnInitDialog();
    dialog->show();
    EXPECT_TRUE(WaitFor([this] { return !dialog->homePage->GetPath(HomePage::CallRecordFolder).empty(); }));
    Drain();
    const auto show = [this] {
        ShowAgain();
        return dialog->DataPage(ControlId::NavContact)->statusLabel->labelText;
    };
    // Unplugged at the first show; asked again at the next one.
    EXPECT_EQ(show(), L"0 张");
    phone->Plug();
    dialog->OnDeviceChange();
    EXPECT_TRUE(WaitFor([] { return UsbPort::IsOpen(); }));
    Drain();
    EXPECT_EQ(show(), L"7 张");
    const std::size_t heard = phone->Requests().size();
    EXPECT_EQ(show(), L"7 张");
    EXPECT_EQ(phone->Requests().size(), heard);
    // The home page learned another count meanwhile.
    ASSERT_TRUE(phone->Store().StoreCards({}, true));
    g_cardCount = 9;
    EXPECT_EQ(show(), L"0 张");
    EXPECT_EQ(g_cardCount, 0);
}

TEST_F(ContactPageTest, SyncSendsBatchesOfTenAndReplacesTheBookWhenAsked)
{
    MakeSheet("通讯录甲.xls", Cards(25));
    Show(ControlId::NavContact);
    ASSERT_TRUE(CheckRow(L"通讯录甲.xls"));
    ForgetHeard();
    Modal::Hook::NextAnswer(DialogResult::Yes);
    Command(ControlId::ToPhoneButton);
    EXPECT_EQ(Shown(), std::vector<std::wstring>{PhonebookText::kOverwriteCards});
    EXPECT_EQ(Heard("create"), (Pairs{{1, 10}, {0, 10}, {0, 5}}));
    EXPECT_EQ(Message(), L"通讯录同步完成。共同步 25条记录");
    EXPECT_EQ(Fields(StoredCards(phone->Store())), Fields(Cards(25)));
    EXPECT_EQ(page->statusLabel->labelText, L"25 张");
    EXPECT_EQ(g_cardCount, 25);

    // Appending keeps what is there.
    Modal::Hook::NextAnswer(DialogResult::No);
    Command(ControlId::ToPhoneButton);
    EXPECT_EQ(phone->Store().Cards().size(), 50u);
    EXPECT_EQ(page->statusLabel->labelText, L"50 张");
}

TEST_F(ContactPageTest, RefusedSecondBatchIsListedAndTheTelephonesCountIsShown)
{
    MakeSheet("通讯录乙.xls", Cards(25));
    Show(ControlId::NavContact);
    ASSERT_TRUE(CheckRow(L"通讯录乙.xls"));
    phone->Inject(Fault(FaultKind::Refuse).For("create", Type::ContactCards).Skip(1));
    Modal::Hook::NextAnswer(DialogResult::Yes);
    Modal::Hook::NextAnswer(DialogResult::Ok);
    Command(ControlId::ToPhoneButton);
    const std::vector<std::wstring> shown = Shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1], ProblemList({L"其中 11 到 20 条记录同步失败。"}));
    // The final message and the counter beside the bar count the cards the telephone took; the
    // count is the telephone's own.
    EXPECT_EQ(Message(), L"通讯录同步完成。共同步 15条记录");
    EXPECT_EQ(Done(), L"已同步 15张");
    EXPECT_EQ(page->statusLabel->labelText, L"15 张");
    EXPECT_EQ(g_cardCount, 15);
}

TEST_F(ContactPageTest, ASyncNeverClaimsWhatTheTelephoneDidNotTakeOrCountsItFromOldNews)
{
    MakeSheet("通讯录戊.xls", Cards(25));
    Show(ControlId::NavContact);
    ASSERT_TRUE(CheckRow(L"通讯录戊.xls"));

    // Every batch refused: appending sends all three.
    phone->Inject(Fault(FaultKind::Refuse).For("create", Type::ContactCards).Times(0));
    Modal::Hook::NextAnswer(DialogResult::No);
    Modal::Hook::NextAnswer(DialogResult::Ok);
    Command(ControlId::ToPhoneButton);
    EXPECT_EQ(Message(), L"通讯录同步到电话失败。电话没有接收任何记录。");
    EXPECT_EQ(Shown().back(),
              ProblemList({L"其中 1 到 10 条记录同步失败。", L"其中 11 到 20 条记录同步失败。",
                           L"其中 21 到 25 条记录同步失败。"}));
    EXPECT_EQ(phone->Store().Cards().size(), 7u);
    EXPECT_EQ(page->statusLabel->labelText, L"7 张");
    phone->ClearFaults();

    // Stored, but the count cannot be read again: no longer the old one.
    phone->Inject(Fault(FaultKind::Refuse).For("getcount", Type::ContactCards));
    Modal::Hook::NextAnswer(DialogResult::Yes);
    Command(ControlId::ToPhoneButton);
    EXPECT_EQ(Message(), L"通讯录同步完成。共同步 25条记录");
    EXPECT_EQ(phone->Store().Cards().size(), 25u);
    EXPECT_EQ(page->statusLabel->labelText, L"0 张");
    EXPECT_EQ(g_cardCount, 0);
    EXPECT_EQ(g_contactCountRead, 0);
    // So the next show asks the telephone.
    ShowAgain();
    EXPECT_EQ(page->statusLabel->labelText, L"25 张");
}

TEST_F(ContactPageTest, ALostLinkEndsATransferAtOnceWithItsFailure)
{
    MakeSheet("通讯录己.xls", Cards(25));
    Show(ControlId::NavContact);

    // The telephone drops out on the first window: the second is never asked for, and half a
    // book makes no sheet.
    phone->UnplugAfterFrames(2);
    ForgetHeard();
    Command(ControlId::ToPcButton);
    EXPECT_EQ(Message(), L"通讯录同步到电脑工作目录失败。" + checkUsb);
    EXPECT_TRUE(Heard("query.children").empty());
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(Sheets(Folder()).size(), 1u);
    EXPECT_EQ(page->statusLabel->labelText, L"0 张");

    PlugBackIn();
    EXPECT_EQ(page->statusLabel->labelText, L"7 张");

    // It drops out on the second batch: the third is never sent, and the count is not known.
    ASSERT_TRUE(CheckRow(L"通讯录己.xls"));
    phone->UnplugAfterFrames(2);
    ForgetHeard();
    Modal::Hook::NextAnswer(DialogResult::Yes);
    Modal::Hook::NextAnswer(DialogResult::Ok);
    Command(ControlId::ToPhoneButton);
    EXPECT_EQ(Message(), L"通讯录同步到电话失败。" + checkUsb);
    EXPECT_EQ(Heard("create"), (Pairs{{1, 10}}));
    EXPECT_EQ(Shown().back(), ProblemList({L"其中 11 到 25 条记录同步失败。"}));
    EXPECT_EQ(phone->Store().Cards().size(), 10u);
    EXPECT_EQ(page->statusLabel->labelText, L"0 张");
    EXPECT_EQ(g_cardCount, 0);

    // The telephone comes back: what the sync said stays until the next task.
    phone->Plug();
    dialog->OnDeviceChange();
    EXPECT_TRUE(WaitFor([] { return UsbPort::IsOpen() && !Data::DeviceRequest::LinkLost(); }));
    Drain();
    EXPECT_EQ(Message(), L"通讯录同步到电话失败。" + checkUsb);
    EXPECT_EQ(Done(), L"已同步 10张");
}

TEST_F(ContactPageTest, ALinkLostOnTheLastWindowOrBatchIsTheSameFailure)
{
    MakeSheet("通讯录庚.xls", Cards(5));
    Show(ControlId::NavContact);

    // The telephone drops out on the second and last window: no list of failed windows to
    // continue past, and no sheet of the first five cards.
    phone->UnplugAfterFrames(3);
    Command(ControlId::ToPcButton);
    EXPECT_EQ(Message(), L"通讯录同步到电脑工作目录失败。" + checkUsb);
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(Sheets(Folder()).size(), 1u);
    EXPECT_EQ(page->statusLabel->labelText, L"0 张");

    PlugBackIn();
    ASSERT_EQ(page->statusLabel->labelText, L"7 张");

    // It drops out on the only batch.
    ASSERT_TRUE(CheckRow(L"通讯录庚.xls"));
    phone->UnplugAfterFrames(1);
    Modal::Hook::NextAnswer(DialogResult::No);
    Modal::Hook::NextAnswer(DialogResult::Ok);
    Command(ControlId::ToPhoneButton);
    EXPECT_EQ(Message(), L"通讯录同步到电话失败。" + checkUsb);
    EXPECT_EQ(Shown().back(), ProblemList({L"其中 1 到 5 条记录同步失败。"}));
    EXPECT_EQ(phone->Store().Cards().size(), 7u);
    EXPECT_EQ(page->statusLabel->labelText, L"0 张");
}

TEST_F(ContactPageTest, SheetsWithoutCardsSendNothingAndTheBookStays)
{
    MakeSheet("通讯录空.xls", {});
    MakeBook(Folder() / "通讯录白.xls", {});
    // Cards whose numbers are under another header would replace the book with cards without numbers.
    MakeBook(Folder() / "通讯录电话.xls", {{L"姓名", L"电话"}, {L"张三", L"10086"}, {L"李四", L"10010"}});
    Show(ControlId::NavContact);
    const std::wstring empty = L"通讯录同步到电话失败。选中的表格中没有记录，没有同步任何记录。";
    const struct {
        std::wstring sheet;
        std::wstring message;
    } cases[] = {
        {L"通讯录空.xls", empty},
        {L"通讯录白.xls", empty},
        {L"通讯录电话.xls", L"通讯录同步到电话失败。第 1行没有号码列（号码），没有读入任何名片。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sheet);
        ASSERT_TRUE(CheckRow(c.sheet));
        ForgetHeard();
        Modal::Hook::NextAnswer(DialogResult::Yes);
        Command(ControlId::ToPhoneButton);
        EXPECT_EQ(Shown(), std::vector<std::wstring>{PhonebookText::kOverwriteCards});
        EXPECT_TRUE(Heard("create").empty());
        EXPECT_EQ(Message(), c.message);
        EXPECT_EQ(phone->Store().Cards().size(), 7u);
    }
}

// A telephone that stops for a while and then answers everything stored every batch it answered
// late: each counts as taken, and none is listed as failed.
TEST_F(ContactPageTest, BatchesTheTelephoneTakesLateCountAsTaken)
{
    const struct {
        const char* sheet;
        int cards;
        bool overwrite;
        int stallAfterFrames;
    } cases[] = {
        // Stopped after the first batch's answer: the second is answered while the third is awaited.
        {"通讯录迟甲.xls", 40, false, 1},
        // The same with no third batch: the second is answered at the end of the sync.
        {"通讯录迟乙.xls", 20, false, 1},
        // Stopped before the answer of the first batch, which replaced the book: the rest still goes.
        {"通讯录迟丙.xls", 25, true, 0},
    };
    for (const auto& c : cases)
        MakeSheet(c.sheet, Cards(c.cards));
    Show(ControlId::NavContact);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sheet);
        const std::size_t held = c.overwrite ? 0 : phone->Store().Cards().size();
        ASSERT_TRUE(CheckRow(Util::Text::StringOp::FromUTF8(c.sheet)));
        // Longer than the two reads of 3 s that the batch waits for its own answer.
        phone->Inject(
            Fault(FaultKind::Stall).For("create", Type::ContactCards).Delay(8000).AfterFrames(c.stallAfterFrames));
        Modal::Hook::NextAnswer(c.overwrite ? DialogResult::Yes : DialogResult::No);
        Command(ControlId::ToPhoneButton);
        EXPECT_EQ(Shown(), std::vector<std::wstring>{PhonebookText::kOverwriteCards}) << "no problem list";
        const std::wstring taken = std::to_wstring(c.cards);
        EXPECT_EQ(Message(), L"通讯录同步完成。共同步 " + taken + L"条记录");
        EXPECT_EQ(Done(), L"已同步 " + taken + L"张");
        const std::size_t stored = held + static_cast<std::size_t>(c.cards);
        EXPECT_EQ(phone->Store().Cards().size(), stored);
        EXPECT_EQ(page->statusLabel->labelText, std::to_wstring(stored) + L" 张");
    }
}

// A count that could not be read is not a telephone without cards: whether a sync may replace
// the book is asked as for a telephone that holds some.
TEST_F(ContactPageTest, AnUnknownCountIsNoEmptyTelephone)
{
    MakeSheet("通讯录覆盖.xls", Cards(4));
    Show(ControlId::NavContact);
    ASSERT_TRUE(CheckRow(L"通讯录覆盖.xls"));
    const auto sync = [this](int answer) {
        Modal::Hook::NextAnswer(answer);
        Command(ControlId::ToPhoneButton);
        EXPECT_EQ(Shown(), std::vector<std::wstring>{PhonebookText::kOverwriteCards});
    };
    {
        SCOPED_TRACE("a copy could not read the count: the sync reads it first");
        phone->Inject(Fault(FaultKind::Refuse).For("getcount", Type::ContactCards));
        Modal::Hook::NextAnswer(DialogResult::Ok);
        Command(ControlId::ToPcButton);
        Shown();
        ASSERT_EQ(page->statusLabel->labelText, L"0 张");
        sync(DialogResult::Yes);
        EXPECT_EQ(Fields(StoredCards(phone->Store())), Fields(Cards(4)));
        EXPECT_EQ(page->statusLabel->labelText, L"4 张");
    }
    {
        SCOPED_TRACE("the count cannot be read at the sync either");
        phone->Inject(Fault(FaultKind::Refuse).For("getcount", Type::ContactCards).Times(2));
        Modal::Hook::NextAnswer(DialogResult::Ok);
        Command(ControlId::ToPcButton);
        Shown();
        sync(DialogResult::No);
        EXPECT_EQ(phone->Store().Cards().size(), 8u);
    }
    {
        SCOPED_TRACE("the telephone went and came back");
        ShowAgain();
        ASSERT_EQ(page->statusLabel->labelText, std::to_wstring(phone->Store().Cards().size()) + L" 张");
        phone->Unplug();
        dialog->OnDeviceChange();
        // While the page is idle the count goes with the telephone at once.
        EXPECT_TRUE(WaitFor([this] { return page->statusLabel->labelText == L"0 张"; }));
        EXPECT_FALSE(page->KnownCount().has_value());
        EXPECT_EQ(g_cardCount, 0);
        phone->Plug();
        dialog->OnDeviceChange();
        EXPECT_TRUE(WaitFor([] { return UsbPort::IsOpen() && !Data::DeviceRequest::LinkLost(); }));
        Drain();
        sync(DialogResult::Yes);
        EXPECT_EQ(Fields(StoredCards(phone->Store())), Fields(Cards(4)));
    }
    {
        SCOPED_TRACE("read as empty, then not read again");
        ASSERT_TRUE(phone->Store().StoreCards({}, true));
        TaskThread::GetDeviceThread()->Post(&SheetPage::QueryDeviceCountTask, page);
        Drain();
        ASSERT_EQ(page->KnownCount(), 0);
        // Cards are keyed in on the telephone meanwhile; neither the next show nor the sync can
        // read the count.
        ASSERT_TRUE(phone->Store().StoreCards({{"keyed", "k", "10086", 0}}, false));
        phone->Inject(Fault(FaultKind::Refuse).For("getcount", Type::ContactCards).Times(2));
        ShowAgain();
        EXPECT_FALSE(page->KnownCount().has_value());
        sync(DialogResult::No);
        EXPECT_EQ(phone->Store().Cards().size(), 5u);
    }
}

// Only one instance runs per user: a hidden sheet of the page's own naming in the working folder
// was left by a run that died writing it. Nothing else is touched.
TEST_F(ContactPageTest, ACopyRemovesThePartialSheetOfARunThatDied)
{
    const std::string leftover = ".通讯录2015-03-05 14_07_09.123.xls.part";
    const std::vector<std::string> others = {".通讯录备份.xls.part", ".集团名片2015-03-05 14_07_09.123.xls.part",
                                             ".通讯录2015-03-05 14_07_09.123.xls", "通讯录旧.xls.part"};
    fs::create_directories(Folder());
    for (const std::string& name : others)
        std::ofstream(Folder() / name) << "x";
    std::ofstream(Folder() / leftover) << "half a sheet";
    Show(ControlId::NavContact);
    Command(ControlId::ToPcButton);
    EXPECT_EQ(Message(), L"通讯录同步到电脑录完成。共同步7条记录");
    EXPECT_FALSE(fs::exists(Folder() / leftover));
    for (const std::string& name : others)
        EXPECT_TRUE(fs::exists(Folder() / name)) << name;
    EXPECT_EQ(Sheets(Folder()).size(), others.size() + 1);
}

TEST_F(ContactPageTest, AnInflatedCardCountIsAFailedRead)
{
    Show(ControlId::NavContact);
    const auto inflate = [this] {
        phone->Inject(Fault(FaultKind::InflateCount).For("getcount", Type::ContactCards).Counting(1000000000));
    };
    inflate();
    TaskThread::GetDeviceThread()->Post(&SheetPage::QueryDeviceCountTask, page);
    Drain();
    EXPECT_EQ(Message(), L"无法从电话获取张数，请检查USB连接。");
    EXPECT_EQ(page->statusLabel->labelText, L"7 张");

    inflate();
    ForgetHeard();
    Modal::Hook::NextAnswer(DialogResult::Ok);
    Command(ControlId::ToPcButton);
    EXPECT_EQ(Message(), L"通讯录同步到电脑工作目录失败。无法从电话获取张数，请检查USB连接。");
    EXPECT_EQ(Shown(), std::vector<std::wstring>{L"无法从电话获取张数，请检查USB连接。"});
    EXPECT_TRUE(Heard("query.children").empty());
    EXPECT_EQ(page->statusLabel->labelText, L"0 张");
    EXPECT_TRUE(Sheets(Folder()).empty());
}

TEST_F(ContactPageTest, NothingIsAskedWhenNoCardsWereReadAndTheCardsAreAdded)
{
    ASSERT_TRUE(phone->Store().StoreCards({}, true));
    MakeSheet("通讯录丙.xls", Cards(3));
    Show(ControlId::NavContact);
    EXPECT_EQ(page->statusLabel->labelText, L"0 张");
    ASSERT_TRUE(CheckRow(L"通讯录丙.xls"));
    ForgetHeard();
    Command(ControlId::ToPhoneButton);
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(Heard("create"), (Pairs{{0, 3}}));
    EXPECT_EQ(page->statusLabel->labelText, L"3 张");

    // A telephone without cards gives a sheet with the header row only.
    ASSERT_TRUE(phone->Store().StoreCards({}, true));
    Command(ControlId::ToPcButton);
    EXPECT_EQ(Message(), L"通讯录同步到电脑录完成。共同步0条记录");
    const std::vector<fs::path> sheets = Sheets(Folder());
    ASSERT_EQ(sheets.size(), 2u);
    const fs::path made = sheets[0].filename() == "通讯录丙.xls" ? sheets[1] : sheets[0];
    EXPECT_TRUE(ReadBack(made).empty());
}

TEST_F(ContactPageTest, SheetsThatCannotBeReadSendNothing)
{
    MakeSheet("通讯录丁.xls", Cards(3));
    std::ofstream(Folder() / "通讯录假.xls") << "姓名,号码\n张三,10086\n";
    Show(ControlId::NavContact);
    const struct {
        std::wstring sheet;
        bool noEngine;
        std::wstring problem;
    } cases[] = {
        {L"通讯录丁.xls", true, L"你的电脑没有安装Microsoft Office 或 WPS，请安装其一"},
        {L"通讯录假.xls", false, L"通讯录假.xls：文件不是Excel表格。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.problem);
        Spreadsheet::Holder::SetNoApplication(c.noEngine);
        ASSERT_TRUE(CheckRow(c.sheet));
        ForgetHeard();
        Modal::Hook::NextAnswer(DialogResult::Yes);
        Modal::Hook::NextAnswer(DialogResult::Ok);
        Command(ControlId::ToPhoneButton);
        const std::vector<std::wstring> shown = Shown();
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_EQ(shown[1], ProblemList({c.problem}));
        EXPECT_TRUE(Heard("create").empty());
        EXPECT_EQ(Message(), L"通讯录同步到电话失败。无法读取选中的表格，没有同步任何记录。");
        EXPECT_EQ(phone->Store().Cards().size(), 7u);
    }
}

TEST_F(ContactPageTest, CopyFailuresLeaveNoSheet)
{
    Show(ControlId::NavContact);
    // The count cannot be read.
    phone->Inject(Fault(FaultKind::Refuse).For("getcount", Type::ContactCards));
    Modal::Hook::NextAnswer(DialogResult::Ok);
    Command(ControlId::ToPcButton);
    EXPECT_EQ(Message(), L"通讯录同步到电脑工作目录失败。无法从电话获取张数，请检查USB连接。");
    EXPECT_EQ(Shown(), std::vector<std::wstring>{L"无法从电话获取张数，请检查USB连接。"});

    // No spreadsheet engine.
    Spreadsheet::Holder::SetNoApplication(true);
    Modal::Hook::NextAnswer(DialogResult::Ok);
    Command(ControlId::ToPcButton);
    EXPECT_EQ(Message(), L"通讯录同步到电脑工作目录失败。你的电脑没有安装Microsoft Office 或 WPS，请安装其一");
    EXPECT_EQ(Shown(), std::vector<std::wstring>{L"你的电脑没有安装Microsoft Office 或 WPS，请安装其一"});

    // A window fails and the user cancels the problem list.
    Spreadsheet::Holder::SetNoApplication(false);
    phone->Inject(Fault(FaultKind::Refuse).For("query.children", Type::ContactCards).Skip(1));
    Modal::Hook::NextAnswer(DialogResult::Cancel);
    Command(ControlId::ToPcButton);
    const std::vector<std::wstring> shown = Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], ProblemList({L"第 6 张到第 7张通讯录加载失败，请检查USB里连接。"}));

    EXPECT_TRUE(Sheets(Folder()).empty());
    EXPECT_EQ(RowTexts(), std::vector<std::wstring>{L""});
}

TEST_F(ContactPageTest, NewSheetRowOpenAndDelete)
{
    Show(ControlId::NavContact);
    Modal::Hook::NextAnswer(DialogResult::Cancel);
    page->OnListClick(0);
    EXPECT_TRUE(Sheets(Folder()).empty());

    Modal::Hook::NextAnswer(DialogResult::Ok);
    page->OnListClick(0);
    EXPECT_EQ(Shown().back(), L"确定要新建一张通讯录吗？系统将为你创建好模版。");
    const std::vector<fs::path> sheets = Sheets(Folder());
    ASSERT_EQ(sheets.size(), 1u);
    const std::wstring path = Wide(sheets[0]);
    EXPECT_EQ(DesktopOpen::Hook::TakeOpened(), std::vector<std::wstring>{path});
    EXPECT_EQ(RowTexts(), (std::vector<std::wstring>{L"", Wide(sheets[0].filename())}));
    EXPECT_TRUE(ReadBack(sheets[0]).empty());

    page->OnListDoubleClick(0);
    page->OnListDoubleClick(1);
    EXPECT_EQ(DesktopOpen::Hook::TakeOpened(), std::vector<std::wstring>{path});

    // One row checked at a time; row 0 alone deletes nothing.
    page->pcList->SetCheck(1, true);
    page->pcList->SetCheck(0, true);
    EXPECT_FALSE(page->pcList->GetCheck(1));
    Modal::Hook::NextAnswer(DialogResult::Ok);
    Command(ControlId::PcDeleteButton);
    EXPECT_TRUE(fs::exists(sheets[0]));

    page->pcList->SetCheck(1, true);
    Modal::Hook::NextAnswer(DialogResult::Ok);
    Command(ControlId::PcDeleteButton);
    EXPECT_FALSE(fs::exists(sheets[0]));
    EXPECT_EQ(RowTexts(), std::vector<std::wstring>{L""});
}

// A desktop with no program for spreadsheets: the new sheet and the sheet double-clicked are
// still there, and the user is told which path did not open.
TEST_F(ContactPageTest, ASheetTheDesktopCannotOpenIsSaidWithItsPath)
{
    Show(ControlId::NavContact);
    const ShellTest::DesktopOpener opener(env.Root() / "opener", 3);
    DesktopOpen::Hook::Enable(false);
    Modal::Hook::NextAnswer(DialogResult::Ok);
    page->OnListClick(0);
    const std::vector<fs::path> sheets = Sheets(Folder());
    ASSERT_EQ(sheets.size(), 1u);
    const std::wstring said = L"无法打开文件：" + Wide(sheets[0]);
    std::vector<std::wstring> shown;
    const auto saidTimes = [&](long times) {
        return WaitFor([&] {
            for (std::wstring& text : Shown())
                shown.push_back(std::move(text));
            return std::count(shown.begin(), shown.end(), said) >= times;
        });
    };
    EXPECT_TRUE(saidTimes(1));
    EXPECT_EQ(opener.Opened(), sheets[0].string());

    page->OnListDoubleClick(1);
    EXPECT_TRUE(saidTimes(2));
    EXPECT_TRUE(fs::exists(sheets[0]));
}

} // namespace
} // namespace PhonebookTest
