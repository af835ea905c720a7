#pragma once

#include <string>

namespace Util {

// Process-wide switch of the traffic log; starts on.
void SetWriteLog(bool on);
bool IsWriteLogOn();
// Appends "YYYY-MM-DD hh:mm:ss <text>:<tag>" and CR LF to the file; false when off or unwritable.
bool WriteLog(const std::wstring& path, const std::string& tag, const std::string& text);

} // namespace Util
