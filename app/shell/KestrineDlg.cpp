/*
 * Builds the main window in InitLayout, reached once through DoModal and OnInitDialog, then starts
 * USB handling in a queued OnInitDevice. A navigation command maps to its page through pageOf, and
 * to its footer path and button images through kNavigation at the command's offset from NavHome.
 * OnCommand hides the current page, shows the target, and swaps the image pairs of the old and new
 * buttons. The destructor closes the UI thread to tasks before it tears down the watcher, the
 * pages and the singletons.
 */
#include "app/shell/KestrineDlg.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMetaObject>
#include <QScreen>

#include "app/shell/AppInfo.h"
#include "app/shell/BasePage.h"
#include "app/shell/BitmapPicture.h"
#include "app/shell/ButtonST.h"
#include "app/shell/ControlIds.h"
#include "app/shell/DeviceWatcher.h"
#include "app/shell/Footer.h"
#include "app/shell/HomePage.h"
#include "app/shell/ProgressBar.h"
#include "app/shell/TaskThread.h"
#include "app/shell/Title.h"
#include "app/shell/UiSupport.h"
#include "app/shell/UiThread.h"
#include "protocol/DeviceRequest.h"
#include "usb/UsbPort.h"

namespace {

const std::wstring kToolbarFolder = L"/res/tooBar";

// Rows whose images are null get no button and no pixmaps, but their commands still switch pages.
struct NavEntry {
    const wchar_t* path;   // footer path text
    const wchar_t* normal; // button images; null for the commands without a button
    const wchar_t* highlighted;
};

// Indexed by command - ControlId::NavHome.
const std::array<NavEntry, 6> kNavigation{{
    {L"首页", L"/mainPage.bmp", L"/mainPage2.bmp"},
    {L"集团名片", nullptr, nullptr},
    {L"通讯录", L"/contact.bmp", L"/contact2.bmp"},
    {L"通话记录", L"/callRecord.bmp", L"/callRecord2.bmp"},
    {L"特色铃声", L"/music.bmp", L"/music2.bmp"},
    {L"背景图片", nullptr, nullptr},
}};

bool isNavigation(int command)
{
    return command >= ControlId::NavHome && command <= ControlId::NavPicture;
}

} // namespace

CKestrineDlg::CKestrineDlg()
{
    UiThread::SetOpen(true);
    setWindowIcon(QIcon(Ui::Picture(L"/res", L"/kestrine.bmp")));
}

// HomePage and Footer are deleted here, before the QDialog destructor deletes the remaining
// children; Qt removes a deleted child from its parent's list.
CKestrineDlg::~CKestrineDlg()
{
    // Tasks still running make no more window changes from here on.
    UiThread::SetOpen(false);
    deviceWatcher.reset();
    for (BasePage* page : {innerContactPage, contactPage, callRecordPage, musicPage, picturePage})
        delete page;
    HomePage::DeleteInstance();
    Footer::DeleteInstance();
    // The progress strip outlives the window.
    if (progressBar)
        progressBar->setParent(nullptr);
}

int CKestrineDlg::DoModal()
{
    OnInitDialog();
    return exec();
}

bool CKestrineDlg::OnInitDialog()
{
    if (initialised)
        return true;
    initialised = true;
    InitLayout();
    return true;
}

void CKestrineDlg::InitLayout()
{
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint);
    setWindowTitle(Ui::ToQt(AppInfo::kApplicationTitle));
    setFixedSize(1024, 728);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    title = new Title;
    title->Create(L"", true, Ui::Rect(0, 0, 1024, 22), this, ControlId::Title);
    toolbar = new CBitmapPicture;
    toolbar->Create(L"", true, Ui::Rect(0, 22, 1024, 110), this, ControlId::Toolbar);
    toolbar->LoadBitmap(kToolbarFolder, L"/toolbar.bmp");

    // Images go in pairs: normal at 2*i and highlighted at 2*i+1. Rows without images leave null
    // pixmaps.
    for (std::size_t i = 0; i < kNavigation.size(); ++i) {
        if (!kNavigation[i].normal)
            continue;
        navBitmaps[2 * i] = Ui::Picture(kToolbarFolder, kNavigation[i].normal);
        navBitmaps[2 * i + 1] = Ui::Picture(kToolbarFolder, kNavigation[i].highlighted);
    }
    const std::array<std::pair<int, QRect>, 4> buttons{{
        {ControlId::NavHome, Ui::Rect(0, 22, 125, 110)},
        {ControlId::NavContact, Ui::Rect(125, 22, 250, 110)},
        {ControlId::NavCallRecord, Ui::Rect(250, 22, 375, 110)},
        {ControlId::NavMusic, Ui::Rect(375, 22, 500, 110)},
    }};
    for (const auto& [command, place] : buttons) {
        const std::size_t index = command - ControlId::NavHome;
        auto* button = new CButtonST(this);
        button->setGeometry(place);
        Ui::SetControlId(button, command);
        button->SetBtnCursor(Qt::PointingHandCursor);
        button->DrawBorder(false);
        button->DrawTransparent(true);
        // The home page shows first, so its button starts with the pair OnCommand gives a selected
        // button; the other buttons start with the pair ResetNavButton restores.
        if (command == ControlId::NavHome)
            button->SetBitmaps(navBitmaps[2 * index + 1], navBitmaps[2 * index + 1]);
        else
            button->SetBitmaps(navBitmaps[2 * index + 1], navBitmaps[2 * index]);
        connect(button, &CButtonST::clicked, this, [this, command] { OnCommand(command); });
        navButtons[index] = button;
    }

    homePage = HomePage::GetInstance();
    homePage->Create(L"", true, Ui::Rect(0, 110, 1024, 690), this, ControlId::HomePage);
    currentPage = homePage;
    footer = Footer::GetInstance();
    footer->Create(L"", true, Ui::Rect(0, 690, 1024, 728), this, ControlId::Footer);
    progressBar = ProgressBar::GetInstance();
    progressBar->Create(L"", false, Ui::Rect(0, 625, 1024, 690), this, ControlId::ProgressStrip);

    innerContactPage = new BasePage;
    contactPage = new BasePage;
    callRecordPage = new BasePage;
    musicPage = new BasePage;
    picturePage = new BasePage;

    deviceWatcher = std::make_unique<DeviceWatcher>([this] { OnDeviceChange(); });
    // Queued, so the USB start-up runs only after exec has started the event loop.
    QMetaObject::invokeMethod(this, &CKestrineDlg::OnInitDevice, Qt::QueuedConnection);
}

// The load callback is registered before the first DeviceChange call. When the telephone is found,
// a ReceiveOnceTask is queued on the device thread, and the footer shows the result either way.
void CKestrineDlg::OnInitDevice()
{
    UsbPort::SetLoadResource(&HomePage::OnDeviceAttached);
    const bool open = UsbPort::DeviceChange();
    if (open)
        TaskThread::GetDeviceThread()->Post(&CKestrineDlg::ReceiveOnceTask, nullptr);
    Footer::GetInstance()->SetUsbState(open);
}

void CKestrineDlg::ReceiveOnceTask(void*)
{
    // Reads and drops whatever the telephone still had to say.
    const Data::DeviceRequest request(0);
    request.Receive();
}

// Checks for the telephone again on each change the watcher reports and shows the outcome in the
// footer.
void CKestrineDlg::OnDeviceChange()
{
    Footer::GetInstance()->SetUsbState(UsbPort::DeviceChange());
}

QWidget* CKestrineDlg::pageOf(int command) const
{
    switch (command) {
    case ControlId::NavHome: return homePage;
    case ControlId::NavInnerContact: return innerContactPage;
    case ControlId::NavContact: return contactPage;
    case ControlId::NavCallRecord: return callRecordPage;
    case ControlId::NavMusic: return musicPage;
    case ControlId::NavPicture: return picturePage;
    default: return nullptr;
    }
}

// Example: NavMusic from the home page gives index 4. ResetNavButton restores the home button
// while currentPage is still the home page, the home page hides, and BasePage::ShowPage gets the
// path and the music page. Choosing the page already shown changes nothing.
bool CKestrineDlg::OnCommand(int command)
{
    if (!isNavigation(command))
        return false;
    QWidget* target = pageOf(command);
    if (target == currentPage)
        return true;
    ResetNavButton();
    currentPage->hide();
    currentPage = target;
    const std::size_t index = command - ControlId::NavHome;
    if (target == homePage) {
        progressBar->hide();
        footer->SetPath(kNavigation[index].path);
        homePage->show();
    } else {
        BasePage::ShowPage(kNavigation[index].path, static_cast<BasePage*>(target), this);
    }
    // NavInnerContact and NavPicture have no button, so for them only the page changes.
    if (CButtonST* button = navButtons[index])
        button->SetBitmaps(navBitmaps[2 * index + 1], navBitmaps[2 * index + 1]);
    return true;
}

// Finds the command whose page is currentPage and gives its button the unselected pair; it must
// run before currentPage changes.
void CKestrineDlg::ResetNavButton()
{
    for (int command = ControlId::NavHome; command <= ControlId::NavPicture; ++command) {
        if (pageOf(command) != currentPage)
            continue;
        const std::size_t index = command - ControlId::NavHome;
        if (CButtonST* button = navButtons[index])
            button->SetBitmaps(navBitmaps[2 * index + 1], navBitmaps[2 * index]);
        return;
    }
}

void CKestrineDlg::accept() {}

void CKestrineDlg::reject() {}

void CKestrineDlg::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

// QCoreApplication::exit tells every running event loop of the thread to quit with code 0, the
// dialog's own included.
void CKestrineDlg::closeEvent(QCloseEvent* event)
{
    QCoreApplication::exit(0);
    event->accept();
}
