#pragma once

#include <QString>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

class QLabel;
class QProgressBar;
class QTimer;

// The progress strip under the data pages: a bar, the total count on its left, the done count
// on its right and a message line. One process-wide instance that lives until the process
// ends. Every operation may be called from any thread; the change is made on the UI thread.
// A task does not wait for its changes: they are kept, later ones over earlier ones, and shown
// at most about twenty times a second, the latest always, and before anything else the task
// hands to the UI thread later (UiThread::KeepChanges).
class ProgressBar : public QWidget {
    Q_OBJECT
public:
    static ProgressBar* GetInstance();

    bool Create(const std::wstring& text, bool visible, const QRect& rect, QWidget* parent, int id);

    // Numbers the changes of the strip in the order they are made, by whichever page or task.
    using Change = std::uint64_t;

    // Shows one step: a negative `done` or a negative (or not-a-number) `total` leaves that
    // count alone, an empty `message` leaves the message line alone.
    Change Update(int done, const std::wstring& verb, double total, const std::wstring& message,
                  const std::wstring& unit);
    // Bar to 0 and the message line to `message`, also when it is empty; the counts stay.
    Change Reset(const std::wstring& message);
    // For one-line notices and for operations that move the bar themselves.
    Change SetMessage(const std::wstring& message);
    Change SetPosition(int position);
    // Shows the strip as nothing had used it yet (counts 0, no message, the bar at 0) when
    // `change` is still its latest change, so that what it shows is the work that made it;
    // whether it did.
    bool ClearIfLatest(Change change);

    QProgressBar* progress = nullptr;
    QLabel* totalLabel = nullptr;
    QLabel* doneLabel = nullptr;
    QLabel* messageLabel = nullptr;

private:
    // What a change sets; an empty member leaves that part as it is.
    struct Shown {
        std::optional<QString> total;
        std::optional<QString> done;
        std::optional<QString> message;
        std::optional<int> position;
    };

    ProgressBar();
    // Shows `change` at once on the UI thread, else keeps it for the UI thread; its number.
    // Nothing when `unlessAfter` is given and is not the latest change.
    std::optional<Change> Show(Shown change, std::optional<Change> unlessAfter = std::nullopt);
    // UI thread: shows what the tasks kept.
    void ShowKept();
    void Apply(const Shown& change);

    // Shows the kept changes when their interval is up; UI thread.
    QTimer* showTimer;
    std::mutex keptLock;
    Shown kept;
    bool keptWaiting = false;
    bool showQueued = false;
    Change latest = 0;
    std::chrono::steady_clock::time_point lastShown{};
};
