/*
 * Builds the home page's panels, labels, read-only folder edits and change buttons, and keeps one
 * instance that both the UI thread and the device thread reach through an atomic pointer. The
 * working folders load from the settings in a queued call after Create. They are kept in a map
 * under a mutex, so GetPath can run on any thread while OnCommand and OnLoadSettings change the
 * map. Device information goes from OnDeviceAttached, which queues QueryDeviceInfoTask on the
 * device thread, to UpdateDeviceInfo, which stores the counts and passes the label texts to the UI
 * thread. A show after a page switch refreshes the card and ring counts.
 */
#include "app/shell/HomePage.h"

#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>

#include "app/shell/AppInfo.h"
#include "app/shell/BitmapPicture.h"
#include "app/shell/ControlIds.h"
#include "app/shell/DeviceInfo.h"
#include "app/shell/FilePickers.h"
#include "app/shell/Settings.h"
#include "app/shell/StaticX.h"
#include "app/shell/TaskThread.h"
#include "app/shell/UiSupport.h"
#include "app/shell/UiThread.h"
#include "protocol/ProtocolConstants.h"
#include "protocol/Requests.h"
#include "util/StringOp.h"

// UpdateDeviceInfo writes the card and ring counts on the device thread and OnShowWindow reads
// them on the UI thread, hence atomics.
std::atomic<int> g_cardCount{0};
std::atomic<int> g_ringCount{0};
std::atomic<int> g_pictureCount{0};

namespace {

// Atomic because device-thread tasks read it while the UI thread creates or deletes the instance;
// DeleteInstance swaps in null, so later reads see the page as gone.
std::atomic<HomePage*> s_homePage{nullptr};

// Shown by every value label until a device-information reply fills it in.
const std::wstring kNotYetRead = L"尚未获取";

CStaticX* makeLabel(const std::wstring& text, const QRect& place, int id, const QFont& font, QWidget* parent)
{
    auto* label = new CStaticX(Qt::black);
    label->Create(text, true, place, parent, id);
    label->setFont(font);
    return label;
}

} // namespace

HomePage* HomePage::GetInstance()
{
    if (!s_homePage)
        s_homePage = new HomePage;
    return s_homePage;
}

// exchange clears the pointer and returns the old one in one step; deleting null when no instance
// exists does nothing.
void HomePage::DeleteInstance()
{
    delete s_homePage.exchange(nullptr);
}

bool HomePage::Create(const std::wstring& text, bool visible, const QRect& rect, QWidget* parent, int id)
{
    setParent(parent);
    setGeometry(rect);
    Ui::SetControlId(this, id);
    setWindowTitle(Ui::ToQt(text));
    Ui::SetWhiteBackground(this);

    const auto makePanel = [this](const QRect& place, int panelId, const wchar_t* bitmap) {
        auto* panel = new CBitmapPicture;
        panel->Create(L"", true, place, this, panelId);
        panel->LoadBitmap(L"/res/panel", bitmap);
        return panel;
    };
    deviceInfoPanel = makePanel(Ui::Rect(110, 40, 902, 215), ControlId::PanelDeviceInfo, L"/deviceInfo.bmp");
    versionInfoPanel = makePanel(Ui::Rect(110, 227, 902, 353), ControlId::PanelVersionInfo, L"/versionInfo.bmp");
    settingPanel = makePanel(Ui::Rect(110, 365, 902, 540), ControlId::PanelSetting, L"/setting.bmp");

    const QFont labelFont = Ui::MakeFont(14);
    const int none = ControlId::None;
    // Captions get ControlId::None and no member; only the value labels beside them are kept for
    // later updates.
    makeLabel(L"产品序列号：", Ui::Rect(375, 70, 460, 90), none, labelFont, this);
    makeLabel(L"软件版本：", Ui::Rect(375, 95, 460, 115), none, labelFont, this);
    makeLabel(L"总容量：", Ui::Rect(375, 120, 460, 140), none, labelFont, this);
    makeLabel(L"剩余空间：", Ui::Rect(375, 145, 460, 165), none, labelFont, this);
    makeLabel(L"可录音时长：", Ui::Rect(375, 170, 460, 190), none, labelFont, this);
    serialLabel = makeLabel(kNotYetRead, Ui::Rect(460, 70, 610, 90), ControlId::SerialLabel, labelFont, this);
    softVersionLabel =
        makeLabel(kNotYetRead, Ui::Rect(460, 95, 610, 115), ControlId::SoftVersionLabel, labelFont, this);
    totalSpaceLabel = makeLabel(kNotYetRead, Ui::Rect(460, 120, 610, 140), ControlId::TotalSpaceLabel, labelFont, this);
    freeSpaceLabel = makeLabel(kNotYetRead, Ui::Rect(460, 145, 610, 165), ControlId::FreeSpaceLabel, labelFont, this);
    recordTimeLabel = makeLabel(kNotYetRead, Ui::Rect(460, 170, 860, 190), ControlId::FreeSpaceLabel, labelFont, this);
    makeLabel(L"电话名片：", Ui::Rect(650, 70, 720, 90), none, labelFont, this);
    makeLabel(L"通话记录：", Ui::Rect(650, 95, 720, 115), none, labelFont, this);
    makeLabel(L"录音文件：", Ui::Rect(650, 120, 720, 140), none, labelFont, this);
    makeLabel(L"特色音乐：", Ui::Rect(650, 145, 720, 165), none, labelFont, this);
    cardCountLabel = makeLabel(kNotYetRead, Ui::Rect(720, 70, 870, 90), ControlId::CardCountLabel, labelFont, this);
    callCountLabel = makeLabel(kNotYetRead, Ui::Rect(720, 95, 870, 115), ControlId::CallCountLabel, labelFont, this);
    recordingCountLabel =
        makeLabel(kNotYetRead, Ui::Rect(720, 120, 870, 140), ControlId::RecordingCountLabel, labelFont, this);
    ringCountLabel = makeLabel(kNotYetRead, Ui::Rect(720, 145, 870, 165), ControlId::RingCountLabel, labelFont, this);
    makeLabel(L"软件版本：", Ui::Rect(250, 260, 320, 280), none, labelFont, this);
    versionLabel =
        makeLabel(AppInfo::kVersionText, Ui::Rect(320, 260, 720, 280), ControlId::VersionLabel, labelFont, this);
    makeLabel(L"本软件用于管理桌面电话中的通讯录、通话记录、录音和铃声。\r\n"
              L"Kestrine 项目版权所有，保留所有权利。",
              Ui::Rect(270, 285, 750, 335), none, labelFont, this);
    makeLabel(L"通讯录位置：", Ui::Rect(180, 400, 280, 420), none, labelFont, this);
    makeLabel(L"通话记录及录音位置：", Ui::Rect(180, 440, 320, 460), none, labelFont, this);

    const QFont editFont = Ui::MakeFont(12);
    const auto makeEdit = [this, &editFont](const QRect& place, int editId) {
        auto* edit = new QLineEdit(this);
        edit->setGeometry(place);
        edit->setReadOnly(true);
        edit->setFont(editFont);
        Ui::SetControlId(edit, editId);
        return edit;
    };
    contactFolderEdit = makeEdit(Ui::Rect(280, 400, 700, 420), ControlId::ContactFolderEdit);
    callRecordFolderEdit = makeEdit(Ui::Rect(320, 440, 700, 460), ControlId::CallRecordFolderEdit);
    const auto makeButton = [this, &editFont](const QRect& place, int buttonId) {
        auto* button = new QPushButton(QStringLiteral("更改..."), this);
        button->setGeometry(place);
        button->setFont(editFont);
        // Enter goes on to the main window, which ignores it, even while the button has focus.
        button->setAutoDefault(false);
        Ui::SetControlId(button, buttonId);
        // The click is routed through OnCommand with the button's id, so that id alone selects the
        // settings key, the map entry and the edit.
        connect(button, &QPushButton::clicked, this, [this, buttonId] { OnCommand(buttonId); });
        return button;
    };
    contactFolderButton = makeButton(Ui::Rect(705, 400, 785, 420), ControlId::ChangeContactFolder);
    callRecordFolderButton = makeButton(Ui::Rect(705, 440, 785, 460), ControlId::ChangeCallRecordFolder);

    setVisible(visible);
    // The settings load once the window exists, ahead of the main dialog's USB start-up.
    QMetaObject::invokeMethod(this, &HomePage::OnLoadSettings, Qt::QueuedConnection);
    return true;
}

// Each folder goes into the map and, where this page shows it, into its edit; the inner contact
// folder has no edit here and is only stored.
void HomePage::OnLoadSettings()
{
    const Settings::WorkingFolders folders = Settings::LoadOrCreate();
    setFolder(InnerContactFolder, folders.innerContact);
    contactFolderEdit->setText(Ui::ToQt(folders.contact));
    setFolder(ContactFolder, folders.contact);
    callRecordFolderEdit->setText(Ui::ToQt(folders.callRecord));
    setFolder(CallRecordFolder, folders.callRecord);
}

// Locked because GetPath may read the map from another thread at the same time; an existing key is
// overwritten.
void HomePage::setFolder(int key, const std::wstring& folder)
{
    std::lock_guard guard(foldersLock);
    workingFolders[key] = folder;
}

// Example: ChangeCallRecordFolder selects the call-record settings key, the CallRecordFolder entry
// and callRecordFolderEdit. The picker opens at the current folder, and a new folder is written to
// the settings, the edit and the map, in that order. The inner contact case has no edit, so only
// the settings and the map change. An empty answer from the picker changes nothing but still
// returns true. Unknown ids return false.
bool HomePage::OnCommand(int command)
{
    const char* key = nullptr;
    int module = 0;
    QLineEdit* edit = nullptr;
    switch (command) {
    case ControlId::ChangeInnerContactFolder:
        key = Settings::kInnerContactKey;
        module = InnerContactFolder;
        break;
    case ControlId::ChangeContactFolder:
        key = Settings::kContactKey;
        module = ContactFolder;
        edit = contactFolderEdit;
        break;
    case ControlId::ChangeCallRecordFolder:
        key = Settings::kCallRecordKey;
        module = CallRecordFolder;
        edit = callRecordFolderEdit;
        break;
    default: return false;
    }
    const std::wstring folder = SelectFolder(this, L"", GetPath(module));
    if (folder.empty())
        return true;
    Settings::Store(key, folder);
    if (edit)
        edit->setText(Ui::ToQt(folder));
    setFolder(module, folder);
    return true;
}

// Returns a copy taken under the lock; a key that was never set gives an empty string.
std::wstring HomePage::GetPath(int key) const
{
    std::lock_guard guard(foldersLock);
    const auto found = workingFolders.find(key);
    return found == workingFolders.end() ? std::wstring() : found->second;
}

// Counts are refreshed only if this widget itself was hidden before, as a page switch does. A show
// that follows the main window being restored finds the flag clear and skips the refresh.
void HomePage::showEvent(QShowEvent* event)
{
    if (hiddenBySwitch)
        OnShowWindow();
    hiddenBySwitch = false;
    QWidget::showEvent(event);
}

// isHidden is true only after hide() on this widget, not when the enclosing window hides, and that
// is how a page switch is told apart.
void HomePage::hideEvent(QHideEvent* event)
{
    if (isHidden())
        hiddenBySwitch = true;
    QWidget::hideEvent(event);
}

// Only the card and ring counts are refreshed, from the globals; the other labels keep the text of
// the last reply.
void HomePage::OnShowWindow()
{
    const auto decimal = [](int value) { return Util::Text::StringOp::FromInt(value, 0, 0); };
    if (cardCountLabel)
        cardCountLabel->SetLabelText(decimal(g_cardCount));
    if (ringCountLabel)
        ringCountLabel->SetLabelText(decimal(g_ringCount));
}

// cards and rings start from the current globals and are passed to ReadDeviceInfo as lvalues. They
// are written back whether or not it throws, and an exception still reaches the caller.
void HomePage::UpdateDeviceInfo(const json::Object& data)
{
    int cards = g_cardCount;
    int rings = g_ringCount;
    const auto storeCounts = [&] {
        g_cardCount = cards;
        g_ringCount = rings;
    };
    DeviceInfoTexts texts;
    try {
        texts = ReadDeviceInfo(data, cards, rings);
    } catch (...) {
        // The counts read before the faulty member keep their new values.
        storeCounts();
        throw;
    }
    storeCounts();
    // The lambda first compares s_homePage with this, so no label is touched if the page was
    // deleted or replaced after the task started.
    UiThread::Run([this, &texts] {
        if (s_homePage != this)
            return;
        serialLabel->SetLabelText(texts.serialNumber);
        softVersionLabel->SetLabelText(texts.softwareVersion);
        totalSpaceLabel->SetLabelText(texts.totalSpace);
        freeSpaceLabel->SetLabelText(texts.freeSpace);
        recordTimeLabel->SetLabelText(texts.recordingTime);
        cardCountLabel->SetLabelText(texts.cardCount);
        callCountLabel->SetLabelText(texts.callCount);
        recordingCountLabel->SetLabelText(texts.recordingCount);
        ringCountLabel->SetLabelText(texts.ringCount);
    });
}

void HomePage::OnDeviceAttached()
{
    // The strip's message is left alone: the text of a task that failed as the telephone went
    // stays until the next task begins.
    TaskThread::GetDeviceThread()->Post(&HomePage::QueryDeviceInfoTask, nullptr);
}

// The reply must carry a data member or nothing changes. s_homePage is read once into a local, so
// the null check and the call use the same pointer.
void HomePage::QueryDeviceInfoTask(void*)
{
    Data::Query query(Data::ResourceType::DeviceInfo, 0, 30);
    const json::Object reply = query.Transfer();
    if (reply.Find(Data::Key::Data) == reply.End())
        return;
    if (HomePage* page = s_homePage)
        page->UpdateDeviceInfo(reply[Data::Key::Data]);
}
