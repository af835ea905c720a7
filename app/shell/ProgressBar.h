#pragma once

#include <QString>
#include <QWidget>

#include <chrono>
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

    // Shows one step: a negative `done` or a negative (or not-a-number) `total` leaves that
    // count alone, an empty `message` leaves the message line alone.
    void Update(int done, const std::wstring& verb, double total, const std::wstring& message,
                const std::wstring& unit);
    // Bar to 0 and the message line to `message`, also when it is empty; the counts stay.
    void Reset(const std::wstring& message);
    // For one-line notices and for operations that move the bar themselves.
    void SetMessage(const std::wstring& message);
    void SetPosition(int position);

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
    // Shows `change` at once on the UI thread, else keeps it for the UI thread.
    void Show(Shown change);
    // UI thread: shows what the tasks kept.
    void ShowKept();
    void Apply(const Shown& change);

    // Shows the kept changes when their interval is up; UI thread.
    QTimer* showTimer;
    std::mutex keptLock;
    Shown kept;
    bool keptWaiting = false;
    bool showQueued = false;
    std::chrono::steady_clock::time_point lastShown{};
};
