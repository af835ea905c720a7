#pragma once

#include <string>

namespace Util {

// Folder of the running executable, without a trailing separator.
std::wstring GetRootFilePath();
// The user's documents folder (XDG); empty when none can be found. Not created.
std::wstring GetMyDocumentPath();

} // namespace Util
