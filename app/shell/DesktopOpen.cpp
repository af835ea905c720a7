#include "app/shell/DesktopOpen.h"

#include <QPointer>
#include <QProcess>
#include <QWidget>

#include <mutex>
#include <utility>

#include "app/shell/AppInfo.h"
#include "app/shell/Modal.h"
#include "app/shell/UiSupport.h"

namespace {

// The desktop's opener finds the program for a path, and ends with a failure when there is none.
const QString kOpener = QStringLiteral("xdg-open");
const std::wstring kFileNotOpened = L"无法打开文件：";
const std::wstring kFolderNotOpened = L"无法打开文件夹：";

std::mutex s_lock;
bool s_hooked = false;
std::vector<std::wstring> s_opened;

// Whether the hook took the path.
bool recorded(const std::wstring& path)
{
    std::lock_guard guard(s_lock);
    if (s_hooked)
        s_opened.push_back(path);
    return s_hooked;
}

} // namespace

namespace DesktopOpen {

void Open(const std::wstring& path, QObject* owner, Told told)
{
    if (recorded(path)) {
        if (told)
            told(true);
        return;
    }
    // The process object deletes itself when the opener ends, and is never killed with an owner:
    // in some desktops the opener lasts as long as the program it started.
    auto* opener = new QProcess;
    const bool owned = owner != nullptr;
    const auto tell = [opener, owned, alive = QPointer<QObject>(owner), told = std::move(told)](bool opened) {
        if (told && (!owned || alive))
            told(opened);
        opener->deleteLater();
    };
    QObject::connect(opener, &QProcess::finished, opener, [tell](int code, QProcess::ExitStatus status) {
        tell(status == QProcess::NormalExit && code == 0);
    });
    QObject::connect(opener, &QProcess::errorOccurred, opener, [tell](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            tell(false);
    });
    opener->setStandardInputFile(QProcess::nullDevice());
    opener->setProcessChannelMode(QProcess::ForwardedChannels);
    opener->start(kOpener, {Ui::ToQt(path)});
}

void OpenOrWarn(const std::wstring& path, What what, QWidget* owner)
{
    Open(path, owner, [owner, text = (what == What::File ? kFileNotOpened : kFolderNotOpened) + path](bool opened) {
        if (!opened)
            Modal::MessageBox(owner, text, AppInfo::kApplicationTitle, Modal::Buttons::Ok, Modal::Icon::Warning);
    });
}

} // namespace DesktopOpen

namespace DesktopOpen::Hook {

void Enable(bool on)
{
    std::lock_guard guard(s_lock);
    s_hooked = on;
    s_opened.clear();
}

std::vector<std::wstring> TakeOpened()
{
    std::lock_guard guard(s_lock);
    return std::exchange(s_opened, {});
}

} // namespace DesktopOpen::Hook
