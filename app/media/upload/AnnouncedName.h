#pragma once

#include <string>

namespace Upload {

// Whether the telephone gets `name` as it stands. The Creator carries names in GBK on both pages,
// and a character GBK lacks would arrive as "?": the file would be kept under another name, and
// two such names would meet as one.
bool IsNameLossless(const std::wstring& name);

} // namespace Upload
