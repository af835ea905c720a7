#pragma once

#include <string>

// Fixed texts of the program.
namespace AppInfo {

// Title of the main window and caption of the program's message boxes and problem lists.
extern const std::wstring kApplicationTitle;
// Shown on the home page.
extern const std::wstring kVersionText;
// The pages' word when a task finds the telephone's link closed.
extern const std::wstring kCheckUsbText;
// The pages' word while a task gives the telephone time for answers it still owes.
extern const std::wstring kAwaitingAnswersText;

} // namespace AppInfo
