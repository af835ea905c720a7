/*
 * Drives the shell's Qt widgets in the test process's offscreen application: the progress strip,
 * modal boxes, the desktop opener, the data list, pages and the search box, along with the
 * hand-back of work from task threads to the UI thread. SetUp makes sure the one QApplication
 * exists and turns on Modal's hook, so dialogs are answered by NextAnswer or NextAction and
 * recorded for TakeShown instead of waiting for a user; TearDown turns the hook off again. The
 * strip is one instance for the whole process, so its labels carry over from test to test, and
 * several tests Reset it before they check them. Tests that start threads pump events with
 * ShellTest::WaitFor, because a task's changes reach the widgets only when the UI thread takes its
 * events.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/main/MainDialogIds.h"
#include "app/shell/AppInfo.h"
#include "app/shell/BasePage.h"
#include "app/shell/ButtonST.h"
#include "app/shell/DataList.h"
#include "app/shell/DesktopOpen.h"
#include "app/shell/ErrorBox.h"
#include "app/shell/Modal.h"
#include "app/shell/ProgressBar.h"
#include "app/shell/SearchTextBox.h"
#include "app/shell/TaskThread.h"
#include "app/shell/UiSupport.h"
#include "app/shell/UiThread.h"
#include "tests/shell/ShellTestSupport.h"
#include "util/Paths.h"

namespace {

class WidgetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ShellTest::App();
        Modal::Hook::Enable(true);
    }
    void TearDown() override { Modal::Hook::Enable(false); }
};

// Hands out the process-wide strip after calling Create on it, so each test finds its labels and
// bar in place.
ProgressBar* Strip()
{
    ProgressBar* strip = ProgressBar::GetInstance();
    strip->Create(L"", true, Ui::Rect(0, 625, 1024, 690), nullptr, ControlId::ProgressStrip);
    return strip;
}

} // namespace

TEST_F(WidgetTest, ProgressUpdateWritesCountsMessageAndPosition)
{
    ProgressBar* strip = Strip();
    struct Case {
        int done;
        double total;
        std::wstring message;
        std::wstring unit;
        QString totalText;
        QString doneText;
        QString messageText;
        int position;
    };
    // Each case traces Update: the position is done over total as a percent, so 3 of 10 gives 30,
    // 0 of 0 gives 0, 8 of 7 is held at 100, and 2 of 9.9 gives 20 while the total shows as 9. The
    // verb follows the prefix in the done count, and the unit, with any space it carries, follows
    // each count.
    const std::vector<Case> cases{
        {3, 10, L"", L" 张", "共 10 张", "已加载 3 张", "", 30},
        {0, 0, L"开始", L"", "共 0", "已加载 0", "开始", 0},
        {7, 7, L"", L"", "共 7", "已加载 7", "开始", 100},
        {8, 7, L"", L"", "共 7", "已加载 8", "开始", 100},
        // -1 leaves a count, and the bar, as they were; an empty message leaves the line.
        {-1, -1, L"只改消息", L"", "共 7", "已加载 8", "只改消息", 100},
        {2, 9.9, L"", L" 条", "共 9 条", "已加载 2 条", "只改消息", 20},
    };
    strip->Reset(L"");
    for (const Case& c : cases) {
        strip->Update(c.done, L"加载", c.total, c.message, c.unit);
        EXPECT_EQ(strip->totalLabel->text(), c.totalText);
        EXPECT_EQ(strip->doneLabel->text(), c.doneText);
        EXPECT_EQ(strip->messageLabel->text(), c.messageText);
        EXPECT_EQ(strip->progress->value(), c.position);
    }
    // Reset with an empty message clears the message and the bar but leaves both counts as the
    // last Update set them.
    strip->Reset(L"");
    EXPECT_EQ(strip->messageLabel->text(), "");
    EXPECT_EQ(strip->progress->value(), 0);
    EXPECT_EQ(strip->totalLabel->text(), "共 9 条");
    EXPECT_EQ(strip->doneLabel->text(), "已加载 2 条");
}

TEST_F(WidgetTest, WorkerChangesAreMadeOnTheUiThreadWhileTheWorkerWaits)
{
    ProgressBar* strip = Strip();
    std::atomic<bool> returned{false};
    std::atomic<bool> ranOnUi{false};
    std::optional<int> answer;
    // The hooked message box takes this preset answer instead of waiting for a click.
    Modal::Hook::NextAnswer(DialogResult::Ok);
    std::thread worker([&] {
        UiThread::Run([&] { ranOnUi = UiThread::IsUiThread(); });
        strip->Update(4, L"同步", 8, L"来自任务", L"");
        // A question from a task waits for the user's answer and gets it back.
        answer = UiThread::Call<int>([] {
            return Modal::MessageBox(nullptr, L"是否删除？", L"标题", Modal::Buttons::OkCancel, Modal::Icon::Question);
        });
        returned = true;
    });
    // The worker is blocked until the UI thread runs its closures, so the main thread has to pump
    // events here; joining straight away would leave both threads waiting on each other.
    ASSERT_TRUE(ShellTest::WaitFor([&] { return returned.load(); }));
    worker.join();
    EXPECT_TRUE(ranOnUi);
    EXPECT_EQ(answer, DialogResult::Ok);
    const std::vector<Modal::Hook::Shown> shown = Modal::Hook::TakeShown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "标题");
    EXPECT_EQ(shown[0].text, "是否删除？");
    EXPECT_EQ(strip->messageLabel->text(), "来自任务");
    // 4 of 8 puts the bar at 50.
    EXPECT_EQ(strip->progress->value(), 50);
}

TEST_F(WidgetTest, ProgressOfATaskDoesNotWaitForTheUiThreadAndItsLatestStepShows)
{
    ProgressBar* strip = Strip();
    strip->Reset(L"");
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        for (int done = 1; done <= 2000; ++done)
            strip->Update(done, L"写入", 2000, done == 1 ? L"正在写入数据" : L"", L" 张");
        finished = true;
    });
    // The UI thread takes no events meanwhile: a task that waited for each step would not get
    // past the first.
    const bool aloneFinished = TestSupport::WaitUntil([&] { return finished.load(); });
    // Once the worker has finished without help, events are pumped so the queued steps reach the
    // widgets.
    ShellTest::WaitFor([&] { return finished.load(); });
    worker.join();
    EXPECT_TRUE(aloneFinished);
    // The last step shows once the UI thread takes its events, with no hand-back after it.
    ASSERT_TRUE(ShellTest::WaitFor([&] { return strip->doneLabel->text() == "已写入 2000 张"; }));
    EXPECT_EQ(strip->totalLabel->text(), "共 2000 张");
    EXPECT_EQ(strip->messageLabel->text(), "正在写入数据");
    EXPECT_EQ(strip->progress->value(), 100);
}

TEST_F(WidgetTest, StripChangesOfATaskShowInTheirOrderAndBeforeItsNextHandBack)
{
    ProgressBar* strip = Strip();
    strip->Reset(L"");
    QString messageSeen;
    QString doneSeen;
    int positionSeen = -1;
    std::thread worker([&] {
        strip->Update(1, L"加载", 10, L"正在加载第 1 到第 5张", L" 张");
        strip->SetMessage(L"加载完成");
        // A later step without a message leaves the later message standing.
        strip->Update(2, L"加载", 10, L"", L" 张");
        // Run is queued behind the three strip changes made before it, so what it reads shows all
        // of them: the later message, 2 done, and a bar at 20 for 2 of 10.
        UiThread::Run([&] {
            messageSeen = strip->messageLabel->text();
            doneSeen = strip->doneLabel->text();
            positionSeen = strip->progress->value();
        });
    });
    ASSERT_TRUE(ShellTest::WaitFor([&] { return positionSeen != -1; }));
    worker.join();
    EXPECT_EQ(messageSeen, "加载完成");
    EXPECT_EQ(doneSeen, "已加载 2 张");
    EXPECT_EQ(positionSeen, 20);

    // On the UI thread a change shows at once, after what a task left before it.
    std::atomic<bool> left{false};
    std::thread task([&] {
        strip->SetMessage(L"任务的消息");
        left = true;
    });
    // SetMessage from another thread returns while the UI thread takes no events; the later
    // WaitFor only lets it finish and be joined.
    const bool leftAlone = TestSupport::WaitUntil([&] { return left.load(); });
    ShellTest::WaitFor([&] { return left.load(); });
    task.join();
    ASSERT_TRUE(leftAlone);
    // The update on the UI thread first applies the message the task left, then its own counts;
    // its empty message keeps that message, and 3 of 10 gives 30.
    strip->Update(3, L"加载", 10, L"", L" 张");
    EXPECT_EQ(strip->messageLabel->text(), "任务的消息");
    EXPECT_EQ(strip->progress->value(), 30);
}

TEST_F(WidgetTest, WhatATaskLeftOnTheStripShowsBeforeTheNextTaskStarts)
{
    ProgressBar* strip = Strip();
    auto* thread = new TaskThread;
    thread->start();
    // The last message comes too soon after one that showed to show at once on its own.
    thread->Post(
        [](void*) {
            ProgressBar::GetInstance()->SetMessage(L"第一步");
            UiThread::Run([] {});
            ProgressBar::GetInstance()->SetMessage(L"任务完成");
        },
        nullptr);
    // DrainTaskThread posts a marker behind the task, so once the marker runs the task has ended,
    // and the held-back last message must already be shown.
    ASSERT_TRUE(ShellTest::DrainTaskThread(thread));
    EXPECT_EQ(strip->messageLabel->text(), "任务完成");
}

// A page clears what the strip tells of its work only while nothing has changed the strip since,
// a change a task kept for the UI thread included.
TEST_F(WidgetTest, TheStripIsClearedOnlyWhileTheChangeNamedIsItsLatest)
{
    ProgressBar* strip = Strip();
    // ClearIfLatest on the strip's own latest change clears it: counts back to 0 with the default
    // verb, no message, bar at 0.
    const ProgressBar::Change loaded = strip->Update(52, L"加载", 52, L"通话记录加载完成。共加载52条", L"条");
    EXPECT_TRUE(strip->ClearIfLatest(loaded));
    EXPECT_EQ(strip->totalLabel->text(), "共 0");
    EXPECT_EQ(strip->doneLabel->text(), "已操作 0");
    EXPECT_EQ(strip->messageLabel->text(), "");
    EXPECT_EQ(strip->progress->value(), 0);

    const ProgressBar::Change mine = strip->Update(3, L"同步", 3, L"同步完成。", L"条");
    // Another thread's SetMessage after this Update makes this change no longer the latest, even
    // before the UI thread shows it, so the clear is refused and the total stays.
    std::thread([strip] { strip->SetMessage(L"另一页的任务"); }).join();
    EXPECT_FALSE(strip->ClearIfLatest(mine));
    ASSERT_TRUE(ShellTest::WaitFor([&] { return strip->messageLabel->text() == "另一页的任务"; }));
    EXPECT_EQ(strip->totalLabel->text(), "共 3条");
}

// The desktop's opener tells whether the path opened: a program was found for it, none was, or
// there is no opener at all. The path reaches the opener as it is.
TEST_F(WidgetTest, OpeningOnTheDesktopTellsWhetherItOpened)
{
    // The exit code of the opener script decides the answer: 0 means opened, 3 means not opened,
    // and with no script at all nothing opens and no file is written.
    const struct {
        const char* name;
        std::optional<int> exitCode;
        bool opened;
    } cases[] = {{"program_found", 0, true}, {"no_program", 3, false}, {"no_opener", std::nullopt, false}};
    const QTemporaryDir temporary;
    ASSERT_TRUE(temporary.isValid());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has a folder of its own, so an "opened" file written in one case cannot answer
        // for the next.
        const ShellTest::DesktopOpener opener(std::filesystem::path(temporary.path().toStdString()) / c.name,
                                              c.exitCode);
        auto told = std::make_shared<std::optional<bool>>();
        // The path has a space and non-ASCII characters; the script records its first argument, so
        // the check shows the path arrives as one argument, unchanged.
        DesktopOpen::Open(L"/通话记录/thjl 2.csv", nullptr, [told](bool opened) { *told = opened; });
        ASSERT_TRUE(ShellTest::WaitFor([&] { return told->has_value(); }));
        EXPECT_EQ(**told, c.opened);
        EXPECT_EQ(opener.Opened(), c.exitCode ? "/通话记录/thjl 2.csv" : "");
    }
}

// A closure that throws on the UI thread ends the task that handed it over: the store after Run is
// never reached, yet the next task on the same worker still runs.
TEST_F(WidgetTest, ThrowingHandBackEndsOnlyTheTaskThatHandedItOver)
{
    // Made with new and never stopped, as the program's own task threads.
    auto* thread = new TaskThread;
    thread->start();
    std::atomic<bool> reachedAfterThrow{false};
    std::atomic<bool> nextRan{false};
    struct Flags {
        std::atomic<bool>* reachedAfterThrow;
        std::atomic<bool>* nextRan;
    } flags{&reachedAfterThrow, &nextRan};
    thread->Post(
        [](void* argument) {
            UiThread::Run([] { throw std::runtime_error("window gone"); });
            static_cast<Flags*>(argument)->reachedAfterThrow->store(true);
        },
        &flags);
    thread->Post([](void* argument) { static_cast<Flags*>(argument)->nextRan->store(true); }, &flags);
    ASSERT_TRUE(ShellTest::WaitFor([&] { return nextRan.load(); }));
    EXPECT_FALSE(reachedAfterThrow);
    // The UI thread is still there and takes the next hand-back.
    EXPECT_TRUE(UiThread::Call<bool>([] { return UiThread::IsUiThread(); }).value_or(false));
}

TEST_F(WidgetTest, MessageBoxButtonsSpeakChinese)
{
    QStringList texts;
    // The action collects every button's text and then clicks No, which MessageBox must report as
    // DialogResult::No.
    Modal::Hook::NextAction([&texts](QDialog& dialog) {
        auto& box = static_cast<QMessageBox&>(dialog);
        for (QAbstractButton* button : box.buttons())
            texts << button->text();
        box.button(QMessageBox::No)->click();
    });
    EXPECT_EQ(Modal::MessageBox(nullptr, L"是否删除？", L"标题", Modal::Buttons::YesNoCancel), DialogResult::No);
    QStringList expected{"取消", "否", "是"};
    // Both lists are sorted, so only which texts appear is checked, not the order of the buttons.
    texts.sort();
    expected.sort();
    EXPECT_EQ(texts, expected);
}

TEST_F(WidgetTest, ErrorBoxExAnswersGoOnRetryOrAbandon)
{
    const std::vector<std::wstring> problems{L"第 1 页读取失败"};
    // Builds a hook action that clicks the push button whose control id is the given dialog
    // result.
    const auto clickButton = [](int id) {
        return [id](QDialog& dialog) { static_cast<QPushButton*>(Ui::FindControl(&dialog, id))->click(); };
    };
    {
        // A non-empty first argument gives the Ok button one label and an empty one gives another;
        // both boxes are checked for their label before a button is clicked.
        ErrorBoxEx box(L"重新", nullptr, problems);
        Modal::Hook::NextAction([](QDialog& dialog) {
            EXPECT_EQ(static_cast<QPushButton*>(Ui::FindControl(&dialog, DialogResult::Ok))->text(), "重新执行(&E)");
            static_cast<QPushButton*>(Ui::FindControl(&dialog, DialogResult::Ok))->click();
        });
        EXPECT_EQ(box.DoModal(), DialogResult::Ok);
    }
    {
        ErrorBoxEx box(L"", nullptr, problems);
        Modal::Hook::NextAction([](QDialog& dialog) {
            EXPECT_EQ(static_cast<QPushButton*>(Ui::FindControl(&dialog, DialogResult::Ok))->text(), "继续执行(&E)");
            static_cast<QPushButton*>(Ui::FindControl(&dialog, DialogResult::Cancel))->click();
        });
        EXPECT_EQ(box.DoModal(), DialogResult::Cancel);
    }
    {
        ErrorBoxEx box(L"重新", nullptr, problems);
        // Escape closes the box as Cancel, the same as clicking Cancel.
        Modal::Hook::NextAction([](QDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); });
        EXPECT_EQ(box.DoModal(), DialogResult::Cancel);
    }
    {
        ErrorBox box(problems, nullptr);
        Modal::Hook::NextAction(clickButton(DialogResult::Ok));
        EXPECT_EQ(box.DoModal(), DialogResult::Ok);
    }
    const std::vector<Modal::Hook::Shown> shown = Modal::Hook::TakeShown();
    // All four boxes are recorded; only the first is checked for its caption, the application
    // title, and for its text: each problem numbered from 1, then a rule of 36 em dashes.
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0].caption, Ui::ToQt(AppInfo::kApplicationTitle));
    EXPECT_EQ(shown[0].text, QString("1. 第 1 页读取失败\n") + QString(36, QChar(0x2014)) + "\n");
}

TEST_F(WidgetTest, DataListKeepsRowDataInStepWithTheRows)
{
    DataList list;
    list.Create(DataList::View::Icon, Ui::Rect(0, 0, 400, 300), nullptr, ControlId::PcList);
    list.SetExtendedStyle(DataList::CheckBoxes);
    list.InitLargeImageList();
    // InitLargeImageList sets the global image indices, checked here before the rows use them.
    EXPECT_EQ(g_excelImage, 0);
    EXPECT_EQ(g_pictNewImage, 5);

    int first = 1;
    int second = 2;
    EXPECT_EQ(list.AddItem(L"新建"), 0);
    EXPECT_EQ(list.AddItemWithImage(&first, g_excelImage, L"a.xls"), 1);
    EXPECT_EQ(list.AddItemWithData(&second, L"b.xls"), 2);
    // rowData runs in step with the rows, with nullptr for a row added without data.
    EXPECT_EQ(list.rowData, (std::vector<void*>{nullptr, &first, &second}));
    // The row's picture is the one of its image index, shown in the icon view.
    const QAbstractItemModel* rows = list.findChild<QListView*>()->model();
    EXPECT_FALSE(rows->index(1, 0).data(Qt::DecorationRole).value<QPixmap>().isNull());
    // A row added without an image has no decoration at all, not an empty picture.
    EXPECT_FALSE(rows->index(0, 0).data(Qt::DecorationRole).isValid());

    // Row 0 carries no data, so a checked row 0 gives none even when later rows are checked.
    list.SetCheck(2, true);
    EXPECT_EQ(list.GetFirstCheckedData(), &second);
    list.SetCheck(0, true);
    // GetFirstCheckedData gives the data of the first checked row in row order, so a checked row 0
    // with null data hides the checked row 2 behind it.
    EXPECT_EQ(list.GetFirstCheckedData(), nullptr);
    EXPECT_EQ(BasePage::GetCheckedCount(&list), 2);

    // Removing a row also removes the rowData entry at the same index, and the later row moves up.
    EXPECT_TRUE(list.RemoveItem(1));
    EXPECT_EQ(list.rowData, (std::vector<void*>{nullptr, &second}));
    EXPECT_EQ(list.GetItemText(1, 0), L"b.xls");
    // Rows past the data vector: no data entry goes, the row is still asked to go.
    list.rowData.pop_back();
    // With rowData one short, the row is still removed and rowData is left at its size.
    EXPECT_TRUE(list.RemoveItem(1));
    EXPECT_EQ(list.GetItemCount(), 1);
    EXPECT_EQ(list.rowData.size(), 1u);
    EXPECT_TRUE(list.RemoveAllItems());
    EXPECT_EQ(list.GetItemCount(), 0);
    EXPECT_TRUE(list.rowData.empty());
}

TEST_F(WidgetTest, RowsAddedInABatchJoinTheListInOneChange)
{
    DataList list;
    list.Create(DataList::View::Report, Ui::Rect(0, 0, 400, 300), nullptr, ControlId::PcList);
    list.SetExtendedStyle(DataList::CheckBoxes | DataList::SubItemImages);
    list.InitSmallImageList();
    list.InsertColumn(0, L"联系人或通话号码", 185);
    list.InsertColumn(1, L"通话时间", 135);
    list.InsertColumn(2, L"录音", 60);
    list.AddItem(L"之前");
    const QAbstractItemModel* rows = list.findChild<QTableView*>()->model();
    // The spy counts how often the view's model reports new rows.
    QSignalSpy inserted(rows, &QAbstractItemModel::rowsInserted);

    std::vector<int> data(100);
    {
        // Batches nest; the rows reach the model only when the outer batch ends, as one insertion.
        DataList::Batch batch(list);
        DataList::Batch inner(list);
        for (int i = 0; i < 100; ++i) {
            EXPECT_EQ(list.AddItemWithData(&data[i], L"行" + std::to_wstring(i)), i + 1);
            // SetSubItemText and SetItemImage here work on the row just added, given by lastRow;
            // only odd i gets the sound image.
            list.SetSubItemText(L"时间" + std::to_wstring(i), 1);
            if (i % 2 == 1)
                list.SetItemImage(list.lastRow, 2, g_soundsImage);
        }
        // The rows count already, and the list answers for them.
        EXPECT_EQ(list.GetItemCount(), 101);
        EXPECT_EQ(list.GetItemText(51, 1), L"时间50");
        list.SetCheck(51, true);
        EXPECT_EQ(list.GetFirstCheckedData(), &data[50]);
        // Inside the batch the list answers from its own rows while the model still holds just the
        // row added before.
        EXPECT_EQ(rows->rowCount(), 1);
    }
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(rows->rowCount(), 101);
    ASSERT_EQ(list.rowData.size(), 101u);
    EXPECT_EQ(list.rowData[100], &data[99]);
    EXPECT_EQ(rows->index(100, 0).data().toString(), "行99");
    EXPECT_EQ(rows->index(100, 1).data().toString(), "时间99");
    EXPECT_EQ(rows->index(51, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_FALSE(rows->index(100, 2).data(Qt::DecorationRole).value<QPixmap>().isNull());
    // Row 99 holds i = 98, an even i, so it got no image in column 2.
    EXPECT_FALSE(rows->index(99, 2).data(Qt::DecorationRole).isValid());
    EXPECT_EQ(list.GetItemImage(100, 2), g_soundsImage);
}

TEST_F(WidgetTest, MissingBitmapLowersTheLaterIndices)
{
    DataList list;
    list.Create(DataList::View::Report, Ui::Rect(0, 0, 400, 300), nullptr, ControlId::PcList);
    list.InitSmallImageList();
    EXPECT_EQ(g_soundsImage, 1);
    // A bitmap that cannot be loaded gives -1 and takes no index, so the next bitmap gets 2, right
    // after g_soundsImage at 1.
    EXPECT_EQ(list.AddBitmap(QSize(13, 21), L"/nonexistent/x.bmp"), -1);
    EXPECT_EQ(list.AddBitmap(QSize(13, 21), Util::GetRootFilePath() + L"/res/imageList/sounds.bmp"), 2);
    EXPECT_EQ(list.InsertColumn(0, L"联系人或通话号码", 185), 0);
    EXPECT_EQ(list.InsertColumn(1, L"通话时间", 135), 1);
    list.AddItem(L"张三");
    EXPECT_EQ(list.SetSubItemText(L"2024-01-01", 1), 1);
    // Column 5 does not exist, and SetSubItemText gives 0 for it.
    EXPECT_EQ(list.SetSubItemText(L"x", 5), 0);
    EXPECT_EQ(list.GetItemText(0, 1), L"2024-01-01");
    // A column added to existing rows starts without an image too.
    EXPECT_EQ(list.InsertColumn(2, L"录音", 60), 2);
    // A column inserted after the rows exist starts with no image (-1) in those rows.
    EXPECT_EQ(list.GetItemImage(0, 2), -1);
}

TEST_F(WidgetTest, SelectAllFollowsTheCheckBoxOfThePage)
{
    BasePage page;
    page.Create(L"", true, Ui::Rect(0, 110, 1024, 625), nullptr, ControlId::None);
    // The count is 0 before checkboxes are on and before there are any rows.
    EXPECT_EQ(BasePage::GetCheckedCount(page.pcList), 0);
    page.pcList->SetExtendedStyle(DataList::CheckBoxes);
    for (const wchar_t* name : {L"a", L"b", L"c"})
        page.pcList->AddItem(name);
    page.pcSelectAll->setChecked(true);
    // SelectAll sets every row's check to the box's state, so the count follows the box: 3, then
    // 0.
    BasePage::SelectAll(page.pcSelectAll, page.pcList);
    EXPECT_EQ(BasePage::GetCheckedCount(page.pcList), 3);
    page.pcSelectAll->setChecked(false);
    BasePage::SelectAll(page.pcSelectAll, page.pcList);
    EXPECT_EQ(BasePage::GetCheckedCount(page.pcList), 0);

    // A freshly created page keeps its extra button hidden.
    EXPECT_TRUE(page.extraButton->isHidden());
    EXPECT_EQ(page.GetInitials("\xD5\xC5Li"), "zli");
}

TEST_F(WidgetTest, ShowPageCreatesThePageOnItsFirstShowOnly)
{
    struct CountingPage : BasePage {
        int creations = 0;
        bool Create(const std::wstring& text, bool visible, const QRect& rect, QWidget* parent, int id) override
        {
            ++creations;
            return BasePage::Create(text, visible, rect, parent, id);
        }
    };
    QWidget window;
    CountingPage page;
    // The strip is hidden first, so the check below shows that ShowPage shows it.
    ProgressBar::GetInstance()->hide();
    // The first show creates the page inside the window at the page rectangle and shows it.
    BasePage::ShowPage(L"通讯录", &page, &window);
    EXPECT_EQ(page.creations, 1);
    EXPECT_EQ(page.parentWidget(), &window);
    EXPECT_EQ(page.geometry(), Ui::Rect(0, 110, 1024, 625));
    EXPECT_FALSE(page.isHidden());
    EXPECT_FALSE(ProgressBar::GetInstance()->isHidden());
    page.hide();
    // A second show after a hide shows the page again without another Create.
    BasePage::ShowPage(L"通讯录", &page, &window);
    EXPECT_EQ(page.creations, 1);
    EXPECT_FALSE(page.isHidden());
}

TEST_F(WidgetTest, SearchBoxPassesOnlyTheUsersChanges)
{
    struct Owner {
        std::vector<std::wstring> seen;
    } owner;
    QWidget window;
    window.resize(400, 100);
    auto* other = new QLineEdit(&window);
    other->setGeometry(0, 60, 100, 20);
    SearchTextBox box;
    box.Create(Ui::Rect(10, 10, 212, 37), &window);
    box.callback = [](void* who, const std::wstring& text) { static_cast<Owner*>(who)->seen.push_back(text); };
    box.owner = &owner;
    window.show();
    window.activateWindow();
    // The window must be active for the focus changes below to produce focus events.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    EXPECT_EQ(box.edit->text(), "输入关键字搜索");
    EXPECT_TRUE(box.edit->font().italic());
    box.edit->setFocus();
    // Focus puts the box into typing (1) and clears the italic placeholder text.
    ASSERT_TRUE(ShellTest::WaitFor([&] { return box.typing == 1; }));
    EXPECT_EQ(box.edit->text(), "");
    QTest::keyClicks(box.edit, "ab");
    QTest::keyClick(box.edit, Qt::Key_Backspace);
    QTest::keyClick(box.edit, Qt::Key_Backspace);
    other->setFocus();
    ASSERT_TRUE(ShellTest::WaitFor([&] { return box.typing == 0; }));
    EXPECT_EQ(box.edit->text(), "输入关键字搜索");
    // Each keystroke reports the text, giving four reports; restoring the placeholder on focus
    // loss reports nothing.
    EXPECT_EQ(owner.seen, (std::vector<std::wstring>{L"a", L"ab", L"a", L""}));

    // The edit's context menu does not end the typing: a paste from it reaches the owner.
    owner.seen.clear();
    box.edit->setFocus();
    ASSERT_TRUE(ShellTest::WaitFor([&] { return box.typing == 1; }));
    QMenu menu;
    menu.addAction(QStringLiteral("粘贴"));
    // The popup menu takes input without ending the typing, so the inserted text still counts as
    // the user's and is reported once.
    menu.popup(box.edit->mapToGlobal(QPoint(5, 5)));
    ASSERT_TRUE(ShellTest::WaitFor([&] { return menu.isVisible(); }));
    EXPECT_EQ(box.typing, 1);
    box.edit->insert(QStringLiteral("cd"));
    menu.close();
    ASSERT_TRUE(ShellTest::WaitFor([&] { return !menu.isVisible(); }));
    EXPECT_EQ(box.edit->text(), "cd");
    EXPECT_EQ(owner.seen, (std::vector<std::wstring>{L"cd"}));
}
