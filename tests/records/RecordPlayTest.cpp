#include "app/records/RecordPlay.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/records/RecordPlayIds.h"
#include "app/shell/Modal.h"
#include "app/shell/UiSupport.h"
#include "harness/TempEnvironment.h"
#include "standin/OggSpeex.h"
#include "standin/Random.h"
#include "standin/Synth.h"
#include "tests/shell/ShellTestSupport.h"
#include "util/StringOp.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ShellTest::WaitFor;
using Util::Text::StringOp::FromUTF8;

constexpr int kRate = 8000;
// Long enough for the whole queue, also on a slow machine.
constexpr auto kPlayWait = 60s;

// What the labels showed while one item was current.
struct Shown {
    std::wstring name;
    std::wstring length;
    std::vector<std::wstring> positions;
};

// The dialog plays through the media stack as it is: without a sound device GStreamer's
// automatic sink falls back to a sink that keeps time, so recordings play at their own pace.
class RecordPlayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ShellTest::App();
        Modal::Hook::Enable(true);
    }

    void TearDown() override { Modal::Hook::Enable(false); }

    // A recording the way the telephone makes them: speech as narrowband Ogg Speex.
    std::wstring Recording(const std::string& name, double seconds) const
    {
        Standin::Random random(static_cast<std::uint32_t>(name.size() * 7919 + seconds * 10));
        return Write(name, Standin::EncodeOggSpeex(Standin::Synth::Speech(random, seconds, kRate), random.Next()));
    }

    std::wstring Write(const std::string& name, const std::string& bytes) const
    {
        const fs::path path = env.Root() / "recordings" / name;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        return FromUTF8(path.string());
    }

    std::wstring Missing(const std::string& name) const
    {
        return FromUTF8((env.Root() / "recordings" / name).string());
    }

    // Shows the dialog with these paths and runs `inside` while it is up; the dialog is closed
    // after it.
    void Play(const std::vector<std::wstring>& paths, const std::function<void(Record_Play&)>& inside)
    {
        Record_Play dialog;
        for (const std::wstring& path : paths)
            dialog.paths[dialog.pathCount++] = path;
        Modal::Hook::NextAction([&](QDialog&) {
            inside(dialog);
            dialog.reject();
        });
        dialog.DoModal();
        stoppedOnClose = dialog.player->playbackState() == QMediaPlayer::StoppedState && !dialog.timer->isActive();
    }

    static std::wstring Text(const QLabel* label) { return Ui::FromQt(label->text()); }

    // Follows the labels until `done` holds; one entry per name shown in turn.
    static bool FollowLabels(Record_Play& dialog, std::vector<Shown>& shown, const std::function<bool()>& done)
    {
        return WaitFor(
            [&] {
                const std::wstring name = Text(dialog.nameLabel);
                if (!name.empty() && (shown.empty() || shown.back().name != name))
                    shown.push_back({name, {}, {}});
                if (!shown.empty()) {
                    shown.back().length = Text(dialog.lengthLabel);
                    const std::wstring position = Text(dialog.positionLabel);
                    if (shown.back().positions.empty() || shown.back().positions.back() != position)
                        shown.back().positions.push_back(position);
                }
                return done();
            },
            kPlayWait);
    }

    static bool Finished(const Record_Play& dialog)
    {
        return dialog.player->mediaStatus() == QMediaPlayer::EndOfMedia && !dialog.nextButton->isEnabled();
    }

    Harness::TempEnvironment env;
    bool stoppedOnClose = false;
};

TEST_F(RecordPlayTest, ThreeRecordingsPlayInOrderWithTheLabelsFollowing)
{
    const std::vector<std::wstring> paths = {Recording("2015-03-05 09.30.00.spx", 2.5), Recording("张伟 来电.spx", 3.5),
                                             Recording("留言.spx", 2.5)};
    std::vector<Shown> shown;
    bool finished = false;
    bool timerStopped = false;
    Play(paths, [&](Record_Play& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("录音播放"));
        finished = FollowLabels(dialog, shown, [&] { return Finished(dialog); });
        timerStopped = !dialog.timer->isActive();
    });

    ASSERT_TRUE(finished);
    ASSERT_EQ(shown.size(), 3u);
    const wchar_t* names[] = {L"2015-03-05 09.30.00", L"张伟 来电", L"留言"};
    const wchar_t* lengths[] = {L"0:02", L"0:03", L"0:02"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(shown[i].name, names[i]);
        EXPECT_EQ(shown[i].length, lengths[i]);
        // Positions only grow within an item and stay within its length.
        for (std::size_t p = 1; p < shown[i].positions.size(); ++p)
            EXPECT_LT(shown[i].positions[p - 1], shown[i].positions[p]) << i;
        EXPECT_LE(shown[i].positions.back(), shown[i].length) << i;
    }
    // The 3.5-second item was shown at least at two positions.
    EXPECT_GE(shown[1].positions.size(), 2u);
    // After the last item the timer is off and the labels keep its texts.
    EXPECT_TRUE(timerStopped);
    EXPECT_TRUE(stoppedOnClose);
}

TEST_F(RecordPlayTest, ARecordingThatCannotBePlayedIsPassedOverWithALine)
{
    const std::wstring first = Recording("第一.spx", 2.5);
    const std::wstring missing = Missing("不存在.spx");
    const std::wstring damaged = Write("损坏.spx", std::string(3000, '\x5a'));
    const std::wstring last = Recording("最后.spx", 2.5);
    std::vector<Shown> shown;
    bool finished = false;
    std::wstring skipped;
    // Each failure is followed by a recording that plays: a failed source must not spoil the next.
    Play({missing, first, damaged, last}, [&](Record_Play& dialog) {
        finished = FollowLabels(dialog, shown, [&] { return Finished(dialog); });
        skipped = Text(dialog.skippedLabel);
    });

    ASSERT_TRUE(finished);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].name, L"第一");
    EXPECT_EQ(shown[1].name, L"最后");
    EXPECT_EQ(skipped, L"无法播放，已跳过：不存在、损坏");
}

TEST_F(RecordPlayTest, PauseAndStopHoldTheLabelsAndTheButtonsMoveThroughTheQueue)
{
    const std::wstring longer = Recording("长.spx", 8);
    const std::wstring shorter = Recording("短.spx", 4);
    Play({longer, shorter}, [&](Record_Play& dialog) {
        EXPECT_FALSE(dialog.previousButton->isEnabled());
        ASSERT_TRUE(WaitFor([&] { return Text(dialog.nameLabel) == L"长"; }, kPlayWait));

        dialog.playButton->click();
        ASSERT_TRUE(WaitFor([&] { return dialog.player->playbackState() == QMediaPlayer::PausedState; }));
        EXPECT_FALSE(dialog.timer->isActive());
        const std::wstring held = Text(dialog.positionLabel);

        // Playing on, the position label moves again within a second or so.
        dialog.playButton->click();
        EXPECT_TRUE(WaitFor([&] { return dialog.timer->isActive(); }));
        EXPECT_TRUE(WaitFor([&] { return Text(dialog.positionLabel) != held; }, kPlayWait));

        dialog.nextButton->click();
        EXPECT_TRUE(WaitFor([&] { return Text(dialog.nameLabel) == L"短"; }, kPlayWait));
        EXPECT_TRUE(dialog.previousButton->isEnabled());
        EXPECT_FALSE(dialog.nextButton->isEnabled());

        dialog.stopButton->click();
        ASSERT_TRUE(WaitFor([&] { return dialog.player->playbackState() == QMediaPlayer::StoppedState; }));
        EXPECT_FALSE(dialog.timer->isActive());
        EXPECT_EQ(Text(dialog.nameLabel), L"短");

        dialog.previousButton->click();
        EXPECT_TRUE(WaitFor([&] { return Text(dialog.nameLabel) == L"长"; }, kPlayWait));

        // A click beside the slider's handle moves five seconds on.
        ASSERT_TRUE(WaitFor([&] { return dialog.positionSlider->isEnabled(); }));
        const qint64 before = dialog.player->position();
        dialog.positionSlider->triggerAction(QAbstractSlider::SliderPageStepAdd);
        EXPECT_GE(dialog.player->position(), before + 4500);
        EXPECT_TRUE(WaitFor([&] { return Text(dialog.positionLabel) >= L"0:05"; }, kPlayWait));
    });
    EXPECT_TRUE(stoppedOnClose);
}

TEST_F(RecordPlayTest, WithoutRecordingsNothingPlaysInTheDialogsLayout)
{
    bool idle = false;
    Play({}, [&](Record_Play& dialog) {
        EXPECT_EQ(dialog.size(), QSize(492, 166));
        EXPECT_EQ(Ui::FindControl(&dialog, RecordPlayId::Player)->geometry(), QRect(9, 44, 471, 46));
        EXPECT_EQ(dialog.nameLabel->geometry(), QRect(15, 94, 411, 23));
        EXPECT_EQ(dialog.positionLabel->geometry(), QRect(21, 21, 149, 18));
        EXPECT_EQ(dialog.lengthLabel->geometry(), QRect(315, 23, 158, 16));
        EXPECT_TRUE(dialog.lengthLabel->alignment() & Qt::AlignRight);
        for (QWidget* control : std::initializer_list<QWidget*>{dialog.playButton, dialog.stopButton,
                                                                dialog.previousButton, dialog.nextButton})
            EXPECT_FALSE(control->isEnabled());
        dialog.playButton->click();
        idle = dialog.player->source().isEmpty() && !dialog.timer->isActive() && Text(dialog.nameLabel).empty();
    });
    EXPECT_TRUE(idle);
}

} // namespace
