/*
 * Keeps one process-wide progress strip and sends every change through Show, which numbers it
 * under keptLock. On the UI thread a change first flushes what tasks kept and is then applied at
 * once. From another thread its set parts are merged into `kept`, later over earlier, and one
 * queued call shows them, either at once or through the single-shot timer when the last show was
 * under UiThread::kShowInterval ago. ShowKept empties `kept` and records when it showed, and
 * UiThread::KeepChanges lets the UI thread call it before other handed-back work. Apply writes
 * only the parts a change sets, and only once Create has made the controls.
 */
#include "app/shell/ProgressBar.h"

#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QTimer>

#include <algorithm>
#include <utility>

#include "app/shell/ControlIds.h"
#include "app/shell/UiSupport.h"
#include "app/shell/UiThread.h"
#include "protocol/Envelope.h"
#include "util/StringOp.h"

namespace {

// Made on the first GetInstance and never deleted.
ProgressBar* s_progressBar = nullptr;

// The counts of a strip that nothing has used yet.
const QString kNoTotal = QStringLiteral("共 0");
const QString kNoneDone = QStringLiteral("已操作 0");

std::wstring decimal(int value)
{
    return Util::Text::StringOp::FromInt(value, 0, 0);
}

// Truncates toward zero, kept inside the range of an int.
using Data::Envelope::TruncateToInt;

QLabel* makeLabel(const QString& text, const QRect& place, Qt::Alignment alignment, const QFont& font, int id,
                  QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setGeometry(place);
    label->setAlignment(alignment);
    label->setFont(font);
    Ui::SetControlId(label, id);
    return label;
}

} // namespace

// The first call makes the strip; every later call returns that same object.
ProgressBar* ProgressBar::GetInstance()
{
    if (!s_progressBar)
        s_progressBar = new ProgressBar;
    return s_progressBar;
}

// May run again for a later parent: each call re-parents, re-places and re-shows the strip, but
// the bar and labels are built only once, because `progress` is set by the first call.
bool ProgressBar::Create(const std::wstring& text, bool visible, const QRect& rect, QWidget* parent, int id)
{
    setParent(parent);
    setGeometry(rect);
    Ui::SetControlId(this, id);
    setWindowTitle(Ui::ToQt(text));
    setVisible(visible);
    // The strip outlives its window's owner; a later main window only takes it over.
    if (progress)
        return true;
    Ui::SetWhiteBackground(this);

    const QFont smallFont = Ui::MakeFont(12);
    // Ui::Rect takes left, top, right, bottom, so the bar below spans 205 to 805, 600 pixels wide
    // and 15 high.
    totalLabel = makeLabel(kNoTotal, Ui::Rect(100, 10, 190, 25), Qt::AlignRight | Qt::AlignTop, smallFont,
                           ControlId::ProgressTotal, this);
    progress = new QProgressBar(this);
    progress->setGeometry(Ui::Rect(205, 9, 805, 24));
    // Matches the 0 to 100 percentages that Update and SetPosition clamp to.
    progress->setRange(0, 100);
    progress->setValue(0);
    progress->setTextVisible(false);
    Ui::SetControlId(progress, ControlId::Progress);
    doneLabel = makeLabel(kNoneDone, Ui::Rect(820, 10, 930, 25), Qt::AlignLeft | Qt::AlignTop, smallFont,
                          ControlId::ProgressDone, this);
    const QFont largeFont = Ui::MakeFont(14);
    messageLabel = makeLabel(QString(), Ui::Rect(0, 40, 1024, 70), Qt::AlignHCenter | Qt::AlignTop, largeFont,
                             ControlId::ProgressMessage, this);
    return true;
}

// The timer is a child of the strip; KeepChanges receives a check, made under the lock, for
// whether anything waits, and the way to show it.
ProgressBar::ProgressBar() : showTimer(new QTimer(this))
{
    showTimer->setSingleShot(true);
    connect(showTimer, &QTimer::timeout, this, [this] { ShowKept(); });
    UiThread::KeepChanges(
        [this] {
            std::lock_guard guard(keptLock);
            return keptWaiting;
        },
        [this] { ShowKept(); });
}

// Example: done 30, verb L"操作", total 120 and an empty unit give "共 120", "已操作 30" and position 30
// * 100 / 120 = 25. A total of 0 gives position 0 instead of dividing by zero; a not-a-number
// total fails `total >= 0` and is left alone.
ProgressBar::Change ProgressBar::Update(int done, const std::wstring& verb, double total, const std::wstring& message,
                                        const std::wstring& unit)
{
    Shown change;
    if (total >= 0)
        change.total = Ui::ToQt(L"共 " + decimal(TruncateToInt(total)) + unit);
    if (done >= 0)
        change.done = Ui::ToQt(L"已" + verb + L" " + decimal(done) + unit);
    if (!message.empty())
        change.message = Ui::ToQt(message);
    // A count left alone (negative) leaves the bar alone too.
    if (done >= 0 && total >= 0)
        change.position = std::clamp(total == 0 ? 0 : TruncateToInt(done * 100.0 / total), 0, 100);
    // Show returns a number whenever no `unlessAfter` is given, so the dereference holds.
    return *Show(std::move(change));
}

ProgressBar::Change ProgressBar::Reset(const std::wstring& message)
{
    Shown change;
    change.position = 0;
    change.message = Ui::ToQt(message);
    return *Show(std::move(change));
}

ProgressBar::Change ProgressBar::SetMessage(const std::wstring& message)
{
    Shown change;
    change.message = Ui::ToQt(message);
    return *Show(std::move(change));
}

ProgressBar::Change ProgressBar::SetPosition(int position)
{
    Shown change;
    change.position = std::clamp(position, 0, 100);
    return *Show(std::move(change));
}

bool ProgressBar::ClearIfLatest(Change change)
{
    // Passing `change` as `unlessAfter` makes Show do nothing and return empty once any later
    // change was numbered; the texts match those Create starts with.
    return Show({kNoTotal, kNoneDone, QString(), 0}, change).has_value();
}

std::optional<ProgressBar::Change> ProgressBar::Show(Shown change, std::optional<Change> unlessAfter)
{
    if (UiThread::IsUiThread()) {
        // What the tasks kept came first.
        ShowKept();
        Change number = 0;
        {
            std::lock_guard guard(keptLock);
            // The check and the numbering happen under one lock, so no other thread can number a
            // change between them.
            if (unlessAfter && *unlessAfter != latest)
                return std::nullopt;
            number = ++latest;
        }
        // After the main window has closed, the change is still numbered but drawn nowhere.
        if (UiThread::IsOpen())
            Apply(change);
        return number;
    }
    std::chrono::milliseconds wait{0};
    Change number = 0;
    {
        std::lock_guard guard(keptLock);
        if (unlessAfter && *unlessAfter != latest)
            return std::nullopt;
        number = ++latest;
        for (auto [part, from] : {std::pair{&kept.total, &change.total}, std::pair{&kept.done, &change.done},
                                  std::pair{&kept.message, &change.message}}) {
            if (*from)
                *part = std::move(*from);
        }
        // The position is merged apart from the texts because it is an int, not a QString.
        if (change.position)
            kept.position = change.position;
        keptWaiting = true;
        // A show is already on its way; it reads `kept` under the lock and so also picks up this
        // change.
        if (showQueued)
            return number;
        showQueued = true;
        // If the interval were 50 ms and the last show 20 ms ago, `due` is 30 ms; rounding up
        // keeps the timer from firing early, and a long-past show makes `due` negative, so the
        // wait is 0 and the show comes at once.
        const auto due = lastShown + UiThread::kShowInterval - std::chrono::steady_clock::now();
        wait = std::max(std::chrono::ceil<std::chrono::milliseconds>(due), std::chrono::milliseconds(0));
    }
    // Queued onto the strip's own thread, the UI thread, because a QTimer may only be started from
    // the thread it lives in.
    QMetaObject::invokeMethod(
        this,
        [this, wait] {
            if (wait.count() == 0)
                ShowKept();
            else
                showTimer->start(wait);
        },
        Qt::QueuedConnection);
    return number;
}

void ProgressBar::ShowKept()
{
    // Whatever asked for it, the next show is due a full interval after this one.
    showTimer->stop();
    Shown change;
    {
        std::lock_guard guard(keptLock);
        // Nothing kept, e.g. when the timer fires after a UI-thread Show already flushed;
        // `lastShown` stays as it was.
        if (!keptWaiting)
            return;
        // Resets `kept` to all-empty, so the tasks' next changes start from nothing.
        change = std::exchange(kept, Shown{});
        keptWaiting = false;
        showQueued = false;
        lastShown = std::chrono::steady_clock::now();
    }
    // Once the main window has closed, the tasks' changes go nowhere.
    if (UiThread::IsOpen())
        Apply(change);
}

void ProgressBar::Apply(const Shown& change)
{
    // Before Create has made the controls, changes are dropped.
    if (!progress)
        return;
    if (change.total)
        totalLabel->setText(*change.total);
    if (change.done)
        doneLabel->setText(*change.done);
    if (change.message)
        messageLabel->setText(*change.message);
    if (change.position)
        progress->setValue(*change.position);
}
