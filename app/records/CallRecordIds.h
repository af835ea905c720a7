#pragma once

#include "app/shell/ControlIds.h"

// Ids of the call-record page and its controls.
namespace ControlId {

// The page's window (the main dialog's CallRecordPage).
constexpr int CallRecordWindow = 5014;
constexpr int DeviceList = 5053;
constexpr int PlayButton = 5064;
constexpr int ConvertButton = 5065;
constexpr int ExportButton = 5066;
constexpr int TypeFilter = 5067;
constexpr int FieldSelector = 5068;
constexpr int RecordTabs = 5079;
constexpr int LocalList = 5080;
constexpr int ReceivedList = 5081;
constexpr int DialledList = 5082;
constexpr int MessageList = 5083;
constexpr int MissedList = 5084;

} // namespace ControlId
