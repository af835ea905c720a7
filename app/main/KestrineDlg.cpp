/*
 * Builds and runs the main window and tracks the telephone link. InitLayout runs once and builds
 * the fixed layout, the navigation buttons and the data pages from the page table. OnCommand then
 * swaps the visible page and the highlighted button pair, and both are kept in step through
 * currentPage. A device watcher and a queued start-up call open the USB port and report each link
 * change to the footer and DeviceEvents. Teardown runs in a set order: close UI access to tasks,
 * stop the watcher, wait for tasks, and only then free the pages.
 */
#include "app/main/KestrineDlg.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMetaObject>
#include <QScreen>

#include <chrono>

#include "app/main/MainDialogIds.h"
#include "app/main/PageTable.h"
#include "app/shell/AppInfo.h"
#include "app/shell/BasePage.h"
#include "app/shell/BitmapPicture.h"
#include "app/shell/ButtonST.h"
#include "app/shell/DeviceEvents.h"
#include "app/shell/DeviceWatcher.h"
#include "app/shell/Footer.h"
#include "app/shell/HomePage.h"
#include "app/shell/ProgressBar.h"
#include "app/shell/TaskThread.h"
#include "app/shell/Title.h"
#include "app/shell/UiSupport.h"
#include "app/shell/UiThread.h"
#include "protocol/WaitingMessage.h"
#include "usb/UsbPort.h"

namespace {

// Folder passed to Ui::Picture and LoadBitmap for the toolbar strip and every navigation image.
const std::wstring kToolbarFolder = L"/res/tooBar";
// How long closing waits for the task being run to end.
constexpr std::chrono::seconds kTaskEndWait{5};

// Position of a navigation command in the page table and the button and image arrays.
std::size_t indexOf(int command)
{
    // Counts from NavHome, so 5003 gives 0 and 5008 gives 5; dataPages has no home slot and is
    // indexed one lower.
    return static_cast<std::size_t>(command - ControlId::NavHome);
}

bool isNavigation(int command)
{
    // Inclusive range, so the six commands 5003 to 5008 are the navigation commands.
    return command >= ControlId::NavHome && command <= ControlId::NavPicture;
}

} // namespace

CKestrineDlg::CKestrineDlg()
{
    // Opened before any task can be posted; the destructor closes it before anything else is torn
    // down.
    UiThread::SetOpen(true);
    setWindowIcon(QIcon(Ui::Picture(L"/res", L"/kestrine.bmp")));
}

CKestrineDlg::~CKestrineDlg()
{
    // Tasks still running make no more window changes from here on.
    UiThread::SetOpen(false);
    // The watcher's callback captures this, so it is stopped before the pages and singletons go.
    deviceWatcher.reset();
    // A task still running uses its page. When one does not end in time, the pages are left to
    // the end of the process, which follows at once.
    const bool tasksEnded = TaskThread::FinishUp(kTaskEndWait);
    for (auto& page : dataPages) {
        if (tasksEnded || !page)
            page.reset();
        else
            page.release()->setParent(nullptr);
    }
    HomePage::DeleteInstance();
    Footer::DeleteInstance();
    // The progress strip outlives the window.
    if (progressBar)
        progressBar->setParent(nullptr);
}

// The layout must exist before exec first shows the window.
int CKestrineDlg::DoModal()
{
    OnInitDialog();
    return exec();
}

bool CKestrineDlg::OnInitDialog()
{
    // Guard so a caller that runs OnInitDialog itself before showing does not build a second
    // layout.
    if (initialised)
        return true;
    initialised = true;
    InitLayout();
    return true;
}

void CKestrineDlg::InitLayout()
{
    // Frameless: the Title child drawn across the top stands in for the system title bar.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint);
    setWindowTitle(Ui::ToQt(AppInfo::kApplicationTitle));
    setFixedSize(1024, 728);
    // Centres the window in the primary screen's free area; without a screen it stays where Qt
    // placed it.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    title = new Title;
    title->Create(L"", true, Ui::Rect(0, 0, 1024, 22), this, ControlId::Title);
    toolbar = new CBitmapPicture;
    toolbar->Create(L"", true, Ui::Rect(0, 22, 1024, 110), this, ControlId::Toolbar);
    toolbar->LoadBitmap(kToolbarFolder, L"/toolbar.bmp");

    for (const PageRow& row : PageTable()) {
        // InnerContact and Picture rows have no image, so they get no button and their navButtons
        // slot stays null; both are reached by command only.
        if (!row.normalImage)
            continue;
        const std::size_t index = indexOf(row.command);
        // Each command owns two pixmap slots: 2*index is normal and 2*index+1 is highlighted. For
        // example NavContact 5005 has index 2, so it uses slots 4 and 5.
        navBitmaps[2 * index] = Ui::Picture(kToolbarFolder, row.normalImage);
        navBitmaps[2 * index + 1] = Ui::Picture(kToolbarFolder, row.highlightedImage);
        auto* button = new CButtonST(this);
        button->setGeometry(row.button);
        Ui::SetControlId(button, row.command);
        button->SetBtnCursor(Qt::PointingHandCursor);
        button->DrawBorder(false);
        button->DrawTransparent(true);
        // Home starts with its highlighted image in both slots because it is the page on show at
        // start; OnCommand and ResetNavButton later swap the same pairs.
        if (row.command == ControlId::NavHome)
            button->SetBitmaps(navBitmaps[2 * index + 1], navBitmaps[2 * index + 1]);
        else
            button->SetBitmaps(navBitmaps[2 * index + 1], navBitmaps[2 * index]);
        // The command is captured by value, so each button sends its own id to OnCommand.
        connect(button, &CButtonST::clicked, this, [this, command = row.command] { OnCommand(command); });
        navButtons[index] = button;
    }

    homePage = HomePage::GetInstance();
    homePage->Create(L"", true, Ui::Rect(0, 110, 1024, 690), this, ControlId::HomePage);
    currentPage = homePage;
    footer = Footer::GetInstance();
    footer->Create(L"", true, Ui::Rect(0, 690, 1024, 728), this, ControlId::Footer);
    progressBar = ProgressBar::GetInstance();
    // Created hidden; OnCommand hides it again whenever the home page is shown.
    progressBar->Create(L"", false, Ui::Rect(0, 625, 1024, 690), this, ControlId::ProgressStrip);

    // Slot is index minus one, so NavInnerContact 5004 goes to slot 0 and NavPicture 5008 to slot
    // 4; the home row has no make and is skipped.
    for (const PageRow& row : PageTable()) {
        if (row.make)
            dataPages[indexOf(row.command) - 1] = row.make();
    }

    deviceWatcher = std::make_unique<DeviceWatcher>([this] { OnDeviceChange(); });
    // Queued, so the device start-up runs from the event loop after InitLayout has returned and
    // the window is being run.
    QMetaObject::invokeMethod(this, &CKestrineDlg::OnInitDevice, Qt::QueuedConnection);
}

void CKestrineDlg::OnInitDevice()
{
    // Registered before the first DeviceChange, which may open the port.
    UsbPort::SetLoadResource(&HomePage::OnDeviceAttached);
    const bool open = UsbPort::DeviceChange();
    // Only an open link gets the one-off drain, and it runs on the device thread.
    if (open)
        TaskThread::GetDeviceThread()->Post(&CKestrineDlg::ReceiveOnceTask, nullptr);
    reportLink(open);
}

void CKestrineDlg::ReceiveOnceTask(void*)
{
    // Drops what the telephone still had to say, without holding the device thread when it has
    // nothing.
    Data::DropWaitingMessage();
}

void CKestrineDlg::OnDeviceChange()
{
    // Read before DeviceChange so that a removal (open, then closed) can be told from an arrival
    // or no change.
    const bool wasOpen = UsbPort::IsOpen();
    const bool open = UsbPort::DeviceChange();
    if (wasOpen && !open) {
        // The telephone went; one that died and is already back is opened as after a replug.
        reportLink(false);
        reportLink(UsbPort::DeviceChange());
        return;
    }
    reportLink(open);
}

void CKestrineDlg::reportLink(bool open)
{
    // The footer icon and DeviceEvents listeners such as the media pages learn the same state.
    Footer::GetInstance()->SetUsbState(open);
    DeviceEvents::Instance().Report(open);
}

QWidget* CKestrineDlg::PageOf(int command) const
{
    if (command == ControlId::NavHome)
        return homePage;
    return DataPage(command);
}

BasePage* CKestrineDlg::DataPage(int command) const
{
    // Without the home check, indexOf(5003) minus one would wrap around the unsigned index.
    if (!isNavigation(command) || command == ControlId::NavHome)
        return nullptr;
    return dataPages[indexOf(command) - 1].get();
}

bool CKestrineDlg::OnCommand(int command)
{
    if (!isNavigation(command))
        return false;
    QWidget* target = PageOf(command);
    // Choosing the page already shown changes nothing, including the highlight.
    if (target == currentPage)
        return true;
    // Must run before currentPage changes, since ResetNavButton finds the button through the page
    // now shown.
    ResetNavButton();
    currentPage->hide();
    currentPage = target;
    const std::size_t index = indexOf(command);
    // The table is in command order, so the command's index also selects its row.
    const std::wstring path = PageTable()[index].footerPath;
    // The home page is shown here directly; a data page goes through BasePage::ShowPage with its
    // footer path and this window.
    if (target == homePage) {
        progressBar->hide();
        footer->SetPath(path);
        homePage->show();
    } else {
        BasePage::ShowPage(path, DataPage(command), this);
    }
    // Pages reached by command only have no button to highlight.
    if (CButtonST* button = navButtons[index])
        button->SetBitmaps(navBitmaps[2 * index + 1], navBitmaps[2 * index + 1]);
    return true;
}

void CKestrineDlg::ResetNavButton()
{
    // Finds the row whose page is on show and restores that button's normal pair; it stops at the
    // first match.
    for (const PageRow& row : PageTable()) {
        if (PageOf(row.command) != currentPage)
            continue;
        const std::size_t index = indexOf(row.command);
        if (CButtonST* button = navButtons[index])
            button->SetBitmaps(navBitmaps[2 * index + 1], navBitmaps[2 * index]);
        return;
    }
}

void CKestrineDlg::accept()
{}

void CKestrineDlg::reject()
{}

void CKestrineDlg::keyPressEvent(QKeyEvent* event)
{
    // Swallowed before QDialog's own handling, which would close the dialog on Escape.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape: event->accept(); return;
    default: QDialog::keyPressEvent(event);
    }
}

void CKestrineDlg::closeEvent(QCloseEvent* event)
{
    // Closing quits the whole application with code 0, not just this dialog.
    QCoreApplication::exit(0);
    event->accept();
}
