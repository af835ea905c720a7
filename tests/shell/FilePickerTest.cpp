// The file and folder pickers as the user meets them: Qt's own widget dialogs on the offscreen
// platform, in Chinese, opening in the folder they change.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <functional>

#include "app/main/KestrineDlg.h"
#include "app/main/QtTranslations.h"
#include "app/shell/ControlIds.h"
#include "app/shell/FilePickers.h"
#include "app/shell/HomePage.h"
#include "app/shell/Modal.h"
#include "app/shell/TaskThread.h"
#include "harness/TempEnvironment.h"
#include "tests/shell/ShellTestSupport.h"
#include "util/StringOp.h"

namespace {

namespace fs = std::filesystem;
using ShellTest::WaitFor;

// What a picker showed before it was cancelled.
struct Seen {
    bool shown = false;
    QString title;
    QString folder;
    QStringList buttons;
    QStringList labels;
};

// Runs `open`, which shows a picker, and cancels the picker once it is up.
Seen Cancelled(const std::function<void()>& open)
{
    Seen seen;
    QTimer look;
    look.setInterval(20);
    const QDeadlineTimer deadline(std::chrono::seconds(30));
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto* picker = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!picker || !picker->isVisible()) {
            // Nothing to look at: whatever is up is closed so that the test ends.
            if (deadline.hasExpired() && QApplication::activeModalWidget())
                QApplication::activeModalWidget()->close();
            return;
        }
        look.stop();
        seen.shown = true;
        seen.title = picker->windowTitle();
        seen.folder = picker->directory().absolutePath();
        for (const QAbstractButton* button : picker->findChild<QDialogButtonBox*>()->buttons())
            seen.buttons << button->text();
        for (const QLabel* label : picker->findChildren<QLabel*>())
            seen.labels << label->text();
        picker->reject();
    });
    look.start();
    open();
    return seen;
}

class FilePickerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ShellTest::App();
        Modal::Hook::Enable(false);
    }

    Harness::TempEnvironment env;
};

TEST_F(FilePickerTest, TheFolderPickerSpeaksChineseAndOpensInItsFolder)
{
    ASSERT_TRUE(LoadQtTranslations());
    const fs::path folder = env.Documents() / "录音";
    fs::create_directories(folder);
    std::wstring chosen = L"not asked";
    const Seen seen = Cancelled([&] { chosen = SelectFolder(nullptr, L"", Util::Text::StringOp::FromUTF8(folder)); });
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(chosen, L"");
    EXPECT_EQ(seen.folder.toStdString(), folder.string());
    EXPECT_EQ(seen.title, QStringLiteral("查找目录"));
    EXPECT_TRUE(seen.buttons.contains(QStringLiteral("取消"))) << seen.buttons.join(u'|').toStdString();
    EXPECT_TRUE(seen.labels.contains(QStringLiteral("查找范围："))) << seen.labels.join(u'|').toStdString();

    // A folder that is gone: the nearest one above it that is still there.
    const Seen above =
        Cancelled([&] { SelectFolder(nullptr, L"", Util::Text::StringOp::FromUTF8(folder / "a" / "b")); });
    EXPECT_EQ(above.folder.toStdString(), folder.string());
}

TEST_F(FilePickerTest, TheHomePagesChangeButtonsOpenInTheWorkingFolder)
{
    CKestrineDlg dialog;
    dialog.OnInitDialog();
    HomePage& home = *HomePage::GetInstance();
    ASSERT_TRUE(WaitFor([&] { return !home.GetPath(HomePage::CallRecordFolder).empty(); }));
    const struct {
        int command;
        int folder;
    } buttons[] = {
        {ControlId::ChangeContactFolder, HomePage::ContactFolder},
        {ControlId::ChangeCallRecordFolder, HomePage::CallRecordFolder},
    };
    for (const auto& button : buttons) {
        const Seen seen = Cancelled([&] { home.OnCommand(button.command); });
        ASSERT_TRUE(seen.shown);
        EXPECT_EQ(seen.folder.toStdWString(), home.GetPath(button.folder));
    }
    EXPECT_TRUE(ShellTest::DrainTaskThread(TaskThread::GetDeviceThread()));
}

} // namespace
