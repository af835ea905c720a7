#pragma once

#include <QDialog>
#include <QMediaPlayer>

#include <array>
#include <string>

#include "app/records/player/PlayQueue.h"

class QAudioOutput;
class QLabel;
class QSlider;
class QTimer;
class QToolButton;

// The player dialog of the call-record page ("录音播放"). It plays the recordings one after the
// other at full volume, starting with the first as soon as it opens, and while playing shows once
// a second the name, length and position of the one playing. A row of buttons (play/pause, stop,
// previous, next) and a position slider steer the playing; a recording that cannot be played is
// passed over and named on a line of the dialog.
//
// Use: construct it, write the recordings' full paths into paths[0] .. paths[pathCount - 1] in
// play order (at most kMaxPaths: the caller warns and shows no dialog beyond that), call DoModal,
// and destroy the dialog when DoModal returns.
class Record_Play : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMaxPaths = 30;

    explicit Record_Play(QWidget* parent = nullptr);
    ~Record_Play() override;

    // Starts playing and runs the dialog until it is closed; returns DialogResult::Cancel.
    int DoModal();
    // Closing the dialog (close box, Esc) stops the playing and the label updates.
    void done(int result) override;
    void reject() override;

    int pathCount = 0;
    std::array<std::wstring, kMaxPaths> paths;

    // The player of the current item; each item gets a new one.
    QMediaPlayer* player = nullptr;
    // Updates the labels once a second; runs only while the player plays.
    QTimer* timer = nullptr;
    QLabel* nameLabel = nullptr;
    QLabel* positionLabel = nullptr;
    QLabel* lengthLabel = nullptr;
    QLabel* skippedLabel = nullptr;
    QToolButton* playButton = nullptr;
    QToolButton* stopButton = nullptr;
    QToolButton* previousButton = nullptr;
    QToolButton* nextButton = nullptr;
    QSlider* positionSlider = nullptr;

private:
    void OnInitDialog();
    void OnPlayStateChange(QMediaPlayer::PlaybackState state);
    void OnTimer();
    void OnPlayPause();
    void OnPrevious();
    void OnNext();
    void newPlayer();
    void playCurrent();
    void onItemOver(bool failed);
    void updateButtons();

    QAudioOutput* audio = nullptr;
    PlayQueue queue;
    // Counts the items given to a player, so that word of an item that is no longer current is
    // dropped.
    int loads = 0;
};
