#pragma once

#include "app/phonebook/PhonebookIds.h"
#include "app/shell/ControlIds.h"

// Ids of the main dialog's children and the page-switching commands.
namespace ControlId {

constexpr int Title = 5001;
constexpr int Toolbar = 5002;
constexpr int NavHome = 5003;
constexpr int NavInnerContact = 5004;
constexpr int NavContact = 5005;
constexpr int NavCallRecord = 5006;
constexpr int NavMusic = 5007;
constexpr int NavPicture = 5008;
constexpr int Footer = 5009;
constexpr int ProgressStrip = 5010;
constexpr int HomePage = 5011;
constexpr int CallRecordPage = 5014;

} // namespace ControlId
