// What a user meets on the call-record page: drop-down lists that can be read, and a telephone
// list that follows the telephone plugged in.
#include <QAbstractItemView>
#include <QComboBox>
#include <QFontMetrics>
#include <QImage>
#include <QProgressBar>

#include "app/shell/BitmapPicture.h"
#include "app/shell/DeviceEvents.h"
#include "app/shell/StaticX.h"
#include "app/shell/UiSupport.h"
#include "standin/Faults.h"
#include "tests/records/CallPageFixture.h"

namespace {

using namespace CallPageTest;

// `count` received calls from one number.
PhoneBook ReceivedFrom(const std::string& tel, int count)
{
    PhoneBook book;
    for (int i = 0; i < count; ++i)
        book.Add(1, 1 + i, 9, tel, L"", 0);
    return book;
}

std::wstring LoadDone(int count)
{
    return L"通话记录加载完成。共加载" + std::to_wstring(count) + L"条";
}

using CallRecordPageUseTest = CallPageFixture;

TEST_F(CallRecordPageUseTest, TheOpenDropDownListsShowEveryEntryWhole)
{
    StartWithoutTelephone();
    CallRecord& page = ShowPage(-1);
    for (QComboBox* box : {page.typeFilter, page.fieldSelector}) {
        SCOPED_TRACE(box->itemText(0).toStdString());
        // The closed box keeps its place.
        EXPECT_EQ(box->width(), 75);
        box->showPopup();
        QAbstractItemView* view = box->view();
        ASSERT_TRUE(WaitFor([view] { return view->isVisible(); }));
        const QFontMetrics metrics(view->font());
        for (int row = 0; row < box->count(); ++row) {
            const QModelIndex item = box->model()->index(row, 0);
            // The room an entry asks for holds its text and the margins around it; the open list
            // gives every entry that room, so nothing is cut.
            const int asked = view->sizeHintForIndex(item).width();
            EXPECT_GT(asked, metrics.horizontalAdvance(box->itemText(row))) << row;
            EXPECT_GE(view->viewport()->width(), asked) << row;
        }
        box->hidePopup();
    }
}

TEST_F(CallRecordPageUseTest, NoControlCoversTheIconOrCaptionOfThePcPanel)
{
    StartWithoutTelephone();
    CallRecord& page = ShowPage(-1);
    const QImage panel = page.pcPicture->Bitmap().toImage();
    ASSERT_FALSE(panel.isNull());
    ASSERT_EQ(panel.size(), page.pcPicture->size());
    // The icon and the caption are the only dark strokes of the drawing.
    const auto inked = [&panel](const QRect& area) {
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x)
                count += qRed(panel.pixel(x, y)) < 128 ? 1 : 0;
        }
        return count;
    };
    ASSERT_GT(inked(panel.rect()), 0);
    for (QWidget* control : page.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (control == page.pcPicture || !control->isVisible())
            continue;
        const QRect over = control->geometry().translated(-page.pcPicture->pos()) & panel.rect();
        if (!over.isEmpty()) {
            EXPECT_EQ(inked(over), 0) << Ui::GetControlId(control);
        }
    }
}

TEST_F(CallRecordPageUseTest, AnotherTelephoneReplacesTheListOfTheOneThatWent)
{
    Start(ReceivedFrom("13800000001", 7));
    CallRecord& page = ShowPage(7);
    const auto numbers = [&page] { return Column(page.deviceList, 0); };

    // Gone while the page is shown: its calls leave the list.
    phone->Unplug();
    EXPECT_TRUE(WaitFor([&] { return page.deviceList->GetItemCount() == 0; }));
    EXPECT_EQ(page.statusLabel->labelText, L"0 条");

    // Another one comes: its calls are loaded at once.
    ASSERT_TRUE(phone->Store().Replace(ReceivedFrom("13900000002", 3).content));
    phone->Plug();
    EXPECT_TRUE(WaitFor([] { return Message() == LoadDone(3); }));
    EXPECT_EQ(numbers(), std::vector<std::wstring>(3, L"13900000002[已接]"));
    EXPECT_EQ(page.statusLabel->labelText, L"3 条");

    // Changed while another page is shown: the next show loads the new telephone's calls.
    dialog->OnCommand(ControlId::NavHome);
    phone->Unplug();
    EXPECT_TRUE(WaitFor([] { return !UsbPort::IsOpen(); }));
    ASSERT_TRUE(phone->Store().Replace(ReceivedFrom("13700000003", 5).content));
    phone->Plug();
    EXPECT_TRUE(WaitFor([] { return UsbPort::IsOpen(); }));
    Drain(TaskThread::GetDeviceThread());
    EXPECT_EQ(page.deviceList->GetItemCount(), 0);
    dialog->OnCommand(ControlId::NavCallRecord);
    EXPECT_TRUE(WaitFor([] { return Message() == LoadDone(5); }));
    EXPECT_EQ(numbers(), std::vector<std::wstring>(5, L"13700000003[已接]"));
}

// At the end of a load the counts beside the bar are the whole load's. When the telephone goes,
// what the strip tells of its list goes with the list, but not what another page put there since.
TEST_F(CallRecordPageUseTest, TheStripTellsOfTheWholeLoadAndGoesWithTheTelephone)
{
    PhoneBook book = ReceivedFrom("13800000001", 7);
    book.Add(2, 20, 10, "02155501234", L"", 0);
    book.Add(2, 21, 10, "02155501234", L"", 0);
    Start(book);
    CallRecord& page = ShowPage(9);
    ProgressBar* strip = ProgressBar::GetInstance();
    EXPECT_EQ(strip->totalLabel->text(), "共 9条");
    EXPECT_EQ(strip->doneLabel->text(), "已加载 9条");

    phone->Unplug();
    ASSERT_TRUE(WaitFor([&] { return page.statusLabel->labelText == L"0 条"; }));
    EXPECT_EQ(Message(), L"");
    EXPECT_EQ(strip->totalLabel->text(), "共 0");
    EXPECT_EQ(strip->doneLabel->text(), "已操作 0");
    EXPECT_EQ(strip->progress->value(), 0);

    ASSERT_TRUE(phone->Store().Replace(ReceivedFrom("13900000002", 3).content));
    phone->Plug();
    ASSERT_TRUE(WaitFor([] { return Message() == LoadDone(3); }));
    // Another page's task writes on the strip after the load.
    strip->SetMessage(L"正在将你勾选的 名片 同步到你的电话");
    phone->Unplug();
    ASSERT_TRUE(WaitFor([&] { return page.statusLabel->labelText == L"0 条"; }));
    EXPECT_EQ(Message(), L"正在将你勾选的 名片 同步到你的电话");
    EXPECT_EQ(strip->totalLabel->text(), "共 3条");
}

// The telephone goes while its list is being loaded: no row of the load outlives the clearing.
TEST_F(CallRecordPageUseTest, RowsOfALoadUnderWayDoNotOutliveTheTelephoneThatWent)
{
    Start(ReceivedFrom("13800000001", 30));
    // Every window takes a while, so the telephone goes while the load is under way.
    phone->Inject(Standin::Fault(Standin::FaultKind::Slow).For("query.children", 45).Times(0).Delay(150));
    dialog->OnCommand(ControlId::NavCallRecord);
    CallRecord& page = Page();
    ASSERT_TRUE(WaitFor([&page] { return page.deviceList->GetItemCount() > 0; }));
    emit DeviceEvents::Instance().removed();
    Drain(TaskThread::GetDeviceThread());
    EXPECT_EQ(page.deviceList->GetItemCount(), 0);
    EXPECT_EQ(page.statusLabel->labelText, L"0 条");
}

} // namespace
