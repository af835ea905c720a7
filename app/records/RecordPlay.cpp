/*
 * Drives the player dialog from a PlayQueue. OnInitDialog fills the queue from the first pathCount
 * paths, and playCurrent hands the current path to a freshly made QMediaPlayer. The player's end,
 * invalid-media and error signals all lead to onItemOver, which later advances or skips the queue
 * and starts the next item, or only refreshes the buttons when the queue cannot move. The loads
 * counter, shared by playCurrent and that deferred step, lets word about an older item be dropped.
 */
#include "app/records/RecordPlay.h"

#include <QAudioOutput>
#include <QHBoxLayout>
#include <QLabel>
#include <QMediaMetaData>
#include <QSlider>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <algorithm>
#include <climits>
#include <vector>

#include "app/records/RecordPlayIds.h"
#include "app/shell/ControlIds.h"
#include "app/shell/Modal.h"
#include "app/shell/UiSupport.h"

namespace {

// OnTimer refreshes the labels at this period, so the shown position can trail the real one by up
// to a second.
constexpr int kTimerPeriodMs = 1000;
constexpr float kFullVolume = 1.0f;
// The position slider counts milliseconds: the arrow keys move it a second, a click beside
// the handle five.
constexpr int kSliderStepMs = 1000;
constexpr int kSliderPageMs = 5000;

const QString kCaption = QStringLiteral("录音播放");
const QString kPlayTip = QStringLiteral("播放");
const QString kPauseTip = QStringLiteral("暂停");
const QString kStopTip = QStringLiteral("停止");
const QString kPreviousTip = QStringLiteral("上一个");
const QString kNextTip = QStringLiteral("下一个");

// Places a label at a fixed spot with no layout and tags it with its control id.
QLabel* makeLabel(int id, const QRect& place, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setGeometry(place);
    Ui::SetControlId(label, id);
    return label;
}

// The parent must already have a layout; each button is appended to it, so the order of these
// calls is the order of the row.
QToolButton* makeButton(int id, QStyle::StandardPixmap icon, const QString& tip, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setIcon(parent->style()->standardIcon(icon));
    button->setToolTip(tip);
    Ui::SetControlId(button, id);
    parent->layout()->addWidget(button);
    return button;
}

// The slider takes int while the player reports qint64 milliseconds: -5 becomes 0, and anything
// past INT_MAX (about 24.8 days) is capped.
int sliderValue(qint64 milliseconds)
{
    return static_cast<int>(std::clamp<qint64>(milliseconds, 0, INT_MAX));
}

} // namespace

Record_Play::Record_Play(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(kCaption);
    // The dialog font: 8 points at 96 dots per inch.
    setFont(Ui::MakeFont(11));
    setFixedSize(Ui::DialogUnits(0, 0, 328, 102).size());

    positionLabel = makeLabel(RecordPlayId::Position, Ui::DialogUnits(14, 13, 99, 11), this);
    lengthLabel = makeLabel(RecordPlayId::Length, Ui::DialogUnits(210, 14, 105, 10), this);
    lengthLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    nameLabel = makeLabel(RecordPlayId::Name, Ui::DialogUnits(10, 58, 274, 14), this);
    skippedLabel = makeLabel(RecordPlayId::Skipped, Ui::DialogUnits(10, 74, 308, 14), this);

    auto* bar = new QWidget(this);
    bar->setGeometry(Ui::DialogUnits(6, 27, 314, 28));
    Ui::SetControlId(bar, RecordPlayId::Player);
    // The row layout must exist before makeButton, which adds to bar's layout.
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    playButton = makeButton(RecordPlayId::PlayPause, QStyle::SP_MediaPlay, kPlayTip, bar);
    stopButton = makeButton(RecordPlayId::Stop, QStyle::SP_MediaStop, kStopTip, bar);
    previousButton = makeButton(RecordPlayId::Previous, QStyle::SP_MediaSkipBackward, kPreviousTip, bar);
    nextButton = makeButton(RecordPlayId::Next, QStyle::SP_MediaSkipForward, kNextTip, bar);
    positionSlider = new QSlider(Qt::Horizontal, bar);
    positionSlider->setSingleStep(kSliderStepMs);
    positionSlider->setPageStep(kSliderPageMs);
    Ui::SetControlId(positionSlider, RecordPlayId::Slider);
    row->addWidget(positionSlider, 1);

    // One audio output serves every player that newPlayer makes, so the volume set here carries
    // over to each item.
    audio = new QAudioOutput(this);
    audio->setVolume(kFullVolume);
    timer = new QTimer(this);
    timer->setInterval(kTimerPeriodMs);
    // Needs timer and positionSlider already made, and gives player a value before any connection
    // below can use it.
    newPlayer();

    connect(timer, &QTimer::timeout, this, &Record_Play::OnTimer);
    // The slider's position already holds where the user moved it when the action is reported.
    connect(positionSlider, &QSlider::actionTriggered, this,
            [this] { player->setPosition(positionSlider->sliderPosition()); });
    connect(playButton, &QToolButton::clicked, this, &Record_Play::OnPlayPause);
    // The lambda reads player when clicked, so it always reaches the current item's player.
    connect(stopButton, &QToolButton::clicked, this, [this] { player->stop(); });
    connect(previousButton, &QToolButton::clicked, this, &Record_Play::OnPrevious);
    connect(nextButton, &QToolButton::clicked, this, &Record_Play::OnNext);
}

Record_Play::~Record_Play()
{
    // The player goes with the dialog's children, after this part of the dialog is gone.
    player->disconnect();
    // Disconnected first, so stopping sends nothing into OnPlayStateChange or onItemOver while the
    // dialog is being torn down.
    player->stop();
}

int Record_Play::DoModal()
{
    // The queue is built and the first item started before the modal loop, so playing begins as
    // the dialog shows.
    OnInitDialog();
    return Modal::Exec(*this);
}

void Record_Play::done(int result)
{
    // Both stop before the dialog closes, so neither ticks nor player signals update labels
    // afterwards.
    timer->stop();
    player->stop();
    QDialog::done(result);
}

void Record_Play::reject()
{
    done(DialogResult::Cancel);
}

void Record_Play::OnInitDialog()
{
    // Clamped so a bad count cannot reach past paths: 40 gives 30, -1 an empty queue.
    const int count = std::clamp(pathCount, 0, kMaxPaths);
    queue = PlayQueue(std::vector<std::wstring>(paths.begin(), paths.begin() + count));
    // When Start reports nothing to play, no player gets a source and only the buttons are set.
    if (queue.Start())
        playCurrent();
    else
        updateButtons();
}

void Record_Play::OnPlayStateChange(QMediaPlayer::PlaybackState state)
{
    if (state == QMediaPlayer::PlayingState)
        timer->start();
    else
        timer->stop();
    updateButtons();
}

void Record_Play::OnTimer()
{
    // Read on every tick rather than once, so a title that becomes known later still shows.
    const QString title = player->metaData().stringValue(QMediaMetaData::Title);
    nameLabel->setText(Ui::ToQt(PlayText::Name(queue.CurrentPath(), Ui::FromQt(title))));
    lengthLabel->setText(Ui::ToQt(PlayText::Time(player->duration())));
    positionLabel->setText(Ui::ToQt(PlayText::Time(player->position())));
}

void Record_Play::OnPlayPause()
{
    // Pausing needs nothing from the queue; playing starts only when the queue calls its item
    // playable.
    if (player->playbackState() == QMediaPlayer::PlayingState)
        player->pause();
    else if (queue.Playable())
        player->play();
}

void Record_Play::OnPrevious()
{
    // When the queue cannot move, nothing changes; otherwise the new current item gets a new
    // player.
    if (queue.Previous())
        playCurrent();
}

void Record_Play::OnNext()
{
    if (queue.Next())
        playCurrent();
}

void Record_Play::newPlayer()
{
    // A player that failed on a source fails on the next one too, so every item gets a new one.
    if (player) {
        player->disconnect();
        delete player;
    }
    // Ticks stop and the slider stays empty and disabled until the new source reports its duration
    // and whether it can seek.
    timer->stop();
    positionSlider->setRange(0, 0);
    positionSlider->setEnabled(false);

    player = new QMediaPlayer(this);
    player->setAudioOutput(audio);
    connect(player, &QMediaPlayer::playbackStateChanged, this, &Record_Play::OnPlayStateChange);
    connect(player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        // Other statuses, such as loading, pass by; InvalidMedia counts as a failure and
        // EndOfMedia as a finished item.
        if (status == QMediaPlayer::EndOfMedia || status == QMediaPlayer::InvalidMedia)
            onItemOver(status == QMediaPlayer::InvalidMedia);
    });
    connect(player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error error) {
        if (error != QMediaPlayer::NoError)
            onItemOver(true);
    });
    connect(player, &QMediaPlayer::durationChanged, this,
            [this](qint64 duration) { positionSlider->setRange(0, sliderValue(duration)); });
    connect(player, &QMediaPlayer::positionChanged, this, [this](qint64 position) {
        // While the user holds the handle, playback does not move it, so a drag is not fought.
        if (!positionSlider->isSliderDown())
            positionSlider->setValue(sliderValue(position));
    });
    connect(player, &QMediaPlayer::seekableChanged, positionSlider, &QSlider::setEnabled);
}

void Record_Play::playCurrent()
{
    // Raised before the new player exists, so word queued about the previous item fails
    // onItemOver's check.
    ++loads;
    newPlayer();
    player->setSource(QUrl::fromLocalFile(Ui::ToQt(queue.CurrentPath())));
    player->play();
    updateButtons();
}

void Record_Play::onItemOver(bool failed)
{
    // Later, not inside the player's own signal; a failure comes both as an error and as a
    // status, and only the first word about an item counts.
    QMetaObject::invokeMethod(
        this,
        [this, failed, load = loads] {
            // For example, an error queued with load 3 and then InvalidMedia also with 3: the
            // first moves on and playCurrent makes loads 4, so the second returns here.
            if (load != loads)
                return;
            bool moved = false;
            if (failed) {
                timer->stop();
                moved = queue.Skip();
                // The whole line goes in the tooltip; the label shows it cut with an ellipsis at
                // its width.
                const QString line = Ui::ToQt(queue.SkippedLine());
                skippedLabel->setToolTip(line);
                skippedLabel->setText(
                    skippedLabel->fontMetrics().elidedText(line, Qt::ElideRight, skippedLabel->width()));
            } else {
                moved = queue.Next();
            }
            // When the queue cannot move there is no next item to load, so only the buttons
            // change.
            if (moved)
                playCurrent();
            else
                updateButtons();
        },
        Qt::QueuedConnection);
}

void Record_Play::updateButtons()
{
    const bool playing = player->playbackState() == QMediaPlayer::PlayingState;
    playButton->setIcon(style()->standardIcon(playing ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay));
    playButton->setToolTip(playing ? kPauseTip : kPlayTip);
    playButton->setEnabled(queue.Playable());
    // Enabled while paused as well as playing.
    stopButton->setEnabled(player->playbackState() != QMediaPlayer::StoppedState);
    previousButton->setEnabled(queue.HasPrevious());
    nextButton->setEnabled(queue.HasNext());
}
