#include "app/shell/AppInfo.h"

namespace AppInfo {

const std::wstring kApplicationTitle = L"Kestrine 话机助手";
const std::wstring kVersionText = L"K74.1.0.20150305";

} // namespace AppInfo
