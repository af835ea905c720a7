/*
 * Holds the values of the fixed texts the header declares: title, version and two status messages.
 */
#include "app/shell/AppInfo.h"

namespace AppInfo {

const std::wstring kApplicationTitle = L"Kestrine 话机助手";
const std::wstring kVersionText = L"K74.1.0.20150305";
const std::wstring kAwaitingAnswersText = L"正在等待电话的应答，请稍候……";
const std::wstring kCheckUsbText = L"请检查USB是否连接。如果连接，可能连接出现问题，请重新连接";

} // namespace AppInfo
