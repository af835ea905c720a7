#pragma once

#include "app/shell/ControlIds.h"

// Ids of the ringtone and picture pages and of their telephone-side lists.
namespace ControlId {

constexpr int MusicPage = 5015;
constexpr int PicturePage = 5016;
constexpr int MusicPhoneList = 5056;
constexpr int PicturePhoneList = 5059;

} // namespace ControlId
