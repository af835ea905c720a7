#include "app/shell/DesktopOpen.h"

#include <QDesktopServices>
#include <QUrl>

#include <mutex>
#include <utility>

#include "app/shell/UiSupport.h"

namespace {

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

void Open(const std::wstring& path)
{
    if (!recorded(path))
        QDesktopServices::openUrl(QUrl::fromLocalFile(Ui::ToQt(path)));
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
