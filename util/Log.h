#pragma once

#include <cstdint>
#include <string>

namespace Util {

// Size past which the traffic log starts again: the file is renamed to "<name>.1" (replacing the
// one before) and a new file begun, so the log never takes much more than twice this. 4 MiB
// holds a quarter of an hour of steady traffic, enough to look back over a session's exchanges.
constexpr std::uintmax_t kTrafficLogLimit = 4 * 1024 * 1024;

// Process-wide switch of the traffic log; starts on.
void SetWriteLog(bool on);
bool IsWriteLogOn();
// Appends "YYYY-MM-DD hh:mm:ss <text>:<tag>" and CR LF to the file; false when off or unwritable.
// A line that would take the file past kTrafficLogLimit goes into a new file.
bool WriteLog(const std::wstring& path, const std::string& tag, const std::string& text);

} // namespace Util
