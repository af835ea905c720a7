#pragma once

#include <QString>

#include <functional>
#include <string>
#include <vector>

class QDialog;
class QWidget;

// Modal dialogs and message boxes of the program. They run on the UI thread; tasks reach them
// through UiThread. Tests answer them through the hook below instead of a person.
namespace Modal {

// Shows the dialog modally and returns its result.
int Exec(QDialog& dialog);

enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
enum class Icon { None, Information, Warning, Question, Error };

// A message box captioned `caption`; returns DialogResult::Ok, Cancel, Yes or No.
int MessageBox(QWidget* parent, const std::wstring& text, const std::wstring& caption, Buttons buttons = Buttons::Ok,
               Icon icon = Icon::None);

} // namespace Modal

// Test hook: while enabled, every modal dialog is shown and then handed to the next queued
// action (none queued: it is cancelled), and the file pickers return the next queued answer
// (none queued: cancelled) without showing anything. Captions and texts of what was shown
// are recorded.
namespace Modal::Hook {

struct Shown {
    QString caption;
    QString text; // a message box's text, or the text a problem-list dialog shows
};

void Enable(bool on);
bool Enabled();
// Ends the next dialog or message box with this result (a DialogResult value).
void NextAnswer(int result);
// Runs this on the next dialog once it is shown; it has to end the dialog.
void NextAction(std::function<void(QDialog&)> action);
void NextFiles(std::vector<std::wstring> files);
void NextFolder(std::wstring folder);
std::vector<Shown> TakeShown();

// Used by the pickers: takes the next queued answer, empty when none.
std::vector<std::wstring> TakeFiles();
std::wstring TakeFolder();

} // namespace Modal::Hook
