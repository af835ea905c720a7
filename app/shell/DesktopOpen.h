#pragma once

#include <functional>
#include <string>
#include <vector>

class QObject;
class QWidget;

// Opens a file or a folder with the desktop's program for it, as a double click in the file
// manager does, through the desktop's opener. UI thread only. Tests record the paths through the
// hook instead.
namespace DesktopOpen {

// Whether the path was opened; told on the UI thread once the opener has ended, which may take a
// while: false when the opener cannot be started or found no program for the path.
using Told = std::function<void(bool opened)>;

// Nothing is told once `owner` has gone (when there is one); the program that opens the path
// stays open all the same.
void Open(const std::wstring& path, QObject* owner = nullptr, Told told = {});

enum class What { File, Folder };
// Opens the path; when the desktop cannot, a warning over `owner` says so with the path
// ("无法打开文件：" or "无法打开文件夹：").
void OpenOrWarn(const std::wstring& path, What what, QWidget* owner);

} // namespace DesktopOpen

namespace DesktopOpen::Hook {

// While enabled, Open only records the path and tells that it was opened.
void Enable(bool on);
std::vector<std::wstring> TakeOpened();

} // namespace DesktopOpen::Hook
