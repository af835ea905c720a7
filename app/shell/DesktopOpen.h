#pragma once

#include <string>
#include <vector>

// Opens a file or a folder with the desktop's program for it, as a double click in the file
// manager does. UI thread only. Tests record the paths through the hook instead.
namespace DesktopOpen {

void Open(const std::wstring& path);

} // namespace DesktopOpen

namespace DesktopOpen::Hook {

// While enabled, Open only records the path.
void Enable(bool on);
std::vector<std::wstring> TakeOpened();

} // namespace DesktopOpen::Hook
