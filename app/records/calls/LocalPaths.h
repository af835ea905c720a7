#pragma once

#include <optional>
#include <string>

// Where recordings live in the call-record working folder. Names come from the telephone, so a
// path is only used when it stays inside the folder.
namespace CallRecords {

// The local file of a recording: folder, "/", the seven characters before the device path's last
// "/", "/", and the text after it. Nothing when the path has no "/" or fewer than seven
// characters before it, when the sub-folder or the file name is empty, "." or "..", or holds "/",
// "\" or a control character, or when the result does not resolve inside the folder.
struct LocalRecording {
    std::wstring subFolder; // full path
    std::wstring file; // full path
};
std::optional<LocalRecording> LocalRecordingPath(const std::wstring& folder, const std::wstring& devicePath);

// Whether `path`, resolved through the links that exist, lies below `folder`.
bool IsInsideFolder(const std::wstring& folder, const std::wstring& path);

} // namespace CallRecords
