#pragma once

#include <string>

namespace Util {

// Folder of the running executable, without a trailing separator.
std::wstring GetRootFilePath();
// The user's documents folder (XDG); empty when none can be found. Not created.
std::wstring GetMyDocumentPath();

// The user's private runtime folder (UTF-8), where the device interfaces and the single-instance
// lock live: XDG_RUNTIME_DIR when it is an absolute path, otherwise /tmp/kestrine-runtime-<uid>,
// made with mode 0700 when `create` is set and it is missing. That fallback counts only while it
// is a real folder (no symbolic link) of this user that nobody else may enter; otherwise, or when
// it cannot be made, the result is empty.
std::string GetRuntimeFolder(bool create);

} // namespace Util
