#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

// The blocking hand-back: tasks on the worker threads change windows, and show message boxes
// and dialogs, only through these, so every widget is touched on the UI thread alone.
namespace UiThread {

// How often work that a task makes faster than anyone can read (progress, list rows) goes to the
// UI thread: about twenty times a second.
constexpr std::chrono::milliseconds kShowInterval{50};

// Runs `work` on the UI thread and waits until it has run. Called on the UI thread it runs
// `work` at once (a blocking queued call to one's own thread would never return). Once the
// main window has closed, `work` is dropped: the windows it would change are going away.
// An exception thrown by `work` comes out of Run in the calling thread.
// The kept changes (KeepChanges) are shown before `work` runs.
void Run(const std::function<void()>& work);

// The same for work with a result; an empty result when the work was dropped.
template <class Result>
std::optional<Result> Call(const std::function<Result()>& work)
{
    std::optional<Result> result;
    Run([&] { result = work(); });
    return result;
}

bool IsUiThread();
bool IsOpen();

// The main dialog opens the hand-back when it is built and closes it when it goes.
void SetOpen(bool open);

// Changes that a window keeps for the UI thread instead of taking each one over with a
// hand-back (the progress strip's): `waiting` says whether there are any, `apply` shows them on
// the UI thread. They are shown before the work of every later hand-back and by Settle, so what
// the user sees keeps the order in which the tasks made it.
void KeepChanges(std::function<bool()> waiting, std::function<void()> apply);
// From a task: waits until the kept changes are shown; returns at once when there are none.
// The task threads call it after every task.
void Settle();

// Collects what a task makes for the UI thread piece by piece (rows for a list) and hands it
// over in batches: `handBack`, called in the task's thread with the pieces so far, hands them to
// the UI thread; it is called for the first piece and then when about kShowInterval has passed
// since the last batch, and by Flush for the rest.
template <class Item>
class Batches {
public:
    using HandBack = std::function<void(std::vector<Item>&)>;

    explicit Batches(HandBack over) : handBack(std::move(over)) {}

    void Add(Item item)
    {
        items.push_back(std::move(item));
        if (std::chrono::steady_clock::now() - lastBatch >= kShowInterval)
            Flush();
    }

    void Flush()
    {
        if (items.empty())
            return;
        handBack(items);
        items.clear();
        lastBatch = std::chrono::steady_clock::now();
    }

private:
    HandBack handBack;
    std::vector<Item> items;
    std::chrono::steady_clock::time_point lastBatch{};
};

} // namespace UiThread
