#pragma once

#include "app/shell/ControlIds.h"

// Window ids of the two phone-book pages.
namespace ControlId {

constexpr int InnerContactPage = 5012;
constexpr int ContactPage = 5013;

} // namespace ControlId
