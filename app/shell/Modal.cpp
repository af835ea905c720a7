/*
 * Runs dialogs and message boxes, with a switchable hook that answers them in place of the user.
 * With the hook off, Exec only calls exec. With it on, each dialog passed to Exec is recorded with
 * its title and text, then answered by the next queued action, or rejected when no action is
 * queued. File and folder answers wait in their own queues for TakeFiles and TakeFolder. All hook
 * state is one function-static State behind one mutex, and Enable empties every queue and the
 * record whichever way it is set.
 */
#include "app/shell/Modal.h"

#include <QAbstractButton>
#include <QDialog>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTimer>

#include <deque>
#include <mutex>
#include <utility>

#include "app/shell/ControlIds.h"
#include "app/shell/UiSupport.h"

namespace Modal::Hook {
namespace {

struct State {
    std::mutex lock;
    bool enabled = false;
    std::deque<std::function<void(QDialog&)>> actions;
    std::deque<std::vector<std::wstring>> files;
    std::deque<std::wstring> folders;
    std::vector<Shown> shown;
};

State& state()
{
    static State s;
    return s;
}

// The next queued answer, an empty one when none is queued. Called with the lock held.
template <class Answer>
Answer takeNext(std::deque<Answer>& queue)
{
    if (queue.empty())
        return {};
    Answer next = std::move(queue.front());
    queue.pop_front();
    return next;
}

} // namespace

void Enable(bool on)
{
    State& s = state();
    std::lock_guard guard(s.lock);
    s.enabled = on;
    s.actions.clear();
    s.files.clear();
    s.folders.clear();
    s.shown.clear();
}

bool Enabled()
{
    std::lock_guard guard(state().lock);
    return state().enabled;
}

void NextAction(std::function<void(QDialog&)> action)
{
    std::lock_guard guard(state().lock);
    state().actions.push_back(std::move(action));
}

void NextAnswer(int result)
{
    // A message box gets a click on the matching standard button; for example, DialogResult::No
    // clicks No. A box without that button is rejected, and other dialogs end with done(result).
    NextAction([result](QDialog& dialog) {
        auto* box = qobject_cast<QMessageBox*>(&dialog);
        if (!box) {
            dialog.done(result);
            return;
        }
        // Any result other than Ok, Yes or No maps to Cancel.
        const QMessageBox::StandardButton wanted = result == DialogResult::Ok ? QMessageBox::Ok
            : result == DialogResult::Yes                                     ? QMessageBox::Yes
            : result == DialogResult::No                                      ? QMessageBox::No
                                                                              : QMessageBox::Cancel;
        if (QAbstractButton* button = box->button(wanted))
            button->click();
        else
            box->reject();
    });
}

void NextFiles(std::vector<std::wstring> files)
{
    std::lock_guard guard(state().lock);
    state().files.push_back(std::move(files));
}

void NextFolder(std::wstring folder)
{
    std::lock_guard guard(state().lock);
    state().folders.push_back(std::move(folder));
}

std::vector<Shown> TakeShown()
{
    std::lock_guard guard(state().lock);
    // Returns everything recorded so far and leaves the record empty.
    return std::exchange(state().shown, {});
}

std::vector<std::wstring> TakeFiles()
{
    std::lock_guard guard(state().lock);
    return takeNext(state().files);
}

std::wstring TakeFolder()
{
    std::lock_guard guard(state().lock);
    return takeNext(state().folders);
}

namespace {

// Called on the thread running Exec before the timer is set, so actions are matched to dialogs in
// the order Exec is called.
std::function<void(QDialog&)> takeAction()
{
    std::lock_guard guard(state().lock);
    if (state().actions.empty())
        return [](QDialog& dialog) { dialog.reject(); };
    return takeNext(state().actions);
}

void record(QDialog& dialog)
{
    // The text comes from a message box, or from the plain-text edit with the ProblemEdit id;
    // otherwise it stays empty. The widgets are read before the lock is taken.
    Shown shown{dialog.windowTitle(), {}};
    if (auto* box = qobject_cast<QMessageBox*>(&dialog))
        shown.text = box->text();
    else if (auto* edit = qobject_cast<QPlainTextEdit*>(Ui::FindControl(&dialog, ControlId::ProblemEdit)))
        shown.text = edit->toPlainText();
    std::lock_guard guard(state().lock);
    state().shown.push_back(shown);
}

} // namespace
} // namespace Modal::Hook

namespace Modal {

int Exec(QDialog& dialog)
{
    if (Hook::Enabled()) {
        // Answered once the dialog is up, from inside its own modal loop.
        QTimer::singleShot(0, &dialog, [&dialog, action = Hook::takeAction()] {
            Hook::record(dialog);
            action(dialog);
        });
    }
    return dialog.exec();
}

int MessageBox(QWidget* parent, const std::wstring& text, const std::wstring& caption, Buttons buttons, Icon icon)
{
    QMessageBox box(parent);
    box.setWindowTitle(Ui::ToQt(caption));
    box.setText(Ui::ToQt(text));
    box.setFont(Ui::MakeFont(12));
    switch (buttons) {
    case Buttons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
    case Buttons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case Buttons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case Buttons::YesNoCancel: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel); break;
    }
    // The interface is Chinese whatever the desktop's language.
    for (const auto& [button, text] : {std::pair{QMessageBox::Ok, "确定"}, std::pair{QMessageBox::Cancel, "取消"},
                                       std::pair{QMessageBox::Yes, "是"}, std::pair{QMessageBox::No, "否"}}) {
        // Buttons the box does not have return null and are skipped.
        if (QAbstractButton* shown = box.button(button))
            shown->setText(QString::fromUtf8(text));
    }
    switch (icon) {
    case Icon::None: break;
    case Icon::Information: box.setIcon(QMessageBox::Information); break;
    case Icon::Warning: box.setIcon(QMessageBox::Warning); break;
    case Icon::Question: box.setIcon(QMessageBox::Question); break;
    case Icon::Error: box.setIcon(QMessageBox::Critical); break;
    }
    Exec(box);
    // The answer comes from the clicked button, not from exec's return value; when no standard
    // button was clicked, the result is Cancel.
    switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Ok: return DialogResult::Ok;
    case QMessageBox::Yes: return DialogResult::Yes;
    case QMessageBox::No: return DialogResult::No;
    default: return DialogResult::Cancel;
    }
}

} // namespace Modal
