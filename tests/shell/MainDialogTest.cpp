/*
 * Drives the real main window, CKestrineDlg, in a temporary home folder and checks what a user
 * would see: default folders and the settings file on first start, page switching, keys that must
 * not close the window, the title bar and the footer's USB icon. Device tests put a telephone
 * behind the USB port in three ways: the in-process Standin::Phone, a separate kestrine-phone
 * process that is killed and restarted, and a ScriptedPeer whose responder functions below build
 * the replies. SetUp resets the USB link before each test, and TearDown drains the device thread
 * before destroying the window, so no task outlives the dialog it reports to.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <signal.h>
#include <string>
#include <thread>

#include "app/main/KestrineDlg.h"
#include "app/main/MainDialogIds.h"
#include "app/shell/BasePage.h"
#include "app/shell/ButtonST.h"
#include "app/shell/Footer.h"
#include "app/shell/HomePage.h"
#include "app/shell/Modal.h"
#include "app/shell/ProgressBar.h"
#include "app/shell/StaticX.h"
#include "app/shell/TaskThread.h"
#include "app/shell/Title.h"
#include "app/shell/UiSupport.h"
#include "app/shell/UiThread.h"
#include "harness/ChildProcess.h"
#include "harness/Files.h"
#include "harness/PhoneScript.h"
#include "harness/ScriptedPeer.h"
#include "harness/TempEnvironment.h"
#include "json/Elements.h"
#include "json/Reader.h"
#include "protocol/DeviceRequest.h"
#include "protocol/USBPacket.h"
#include "standin/Phone.h"
#include "tests/shell/ShellTestSupport.h"
#include "usb/DeviceInterface.h"
#include "usb/UsbPort.h"
#include "util/StringOp.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Harness::ChildProcess;
using ShellTest::WaitFor;

// The text each device label shows until the telephone's answer has been read.
const std::wstring kNotYetRead = L"尚未获取";

class MainDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ShellTest::App();
        // With the hook on, folder choices come from Modal::Hook::NextFolder, as
        // ChangeButtonsStoreTheChosenFolder relies on.
        Modal::Hook::Enable(true);
        // A link left open by an earlier test in this process is closed: no device is here yet.
        UsbPort::DeviceChange();
    }

    void TearDown() override
    {
        // No task is half way through when the test ends.
        EXPECT_TRUE(ShellTest::DrainTaskThread(TaskThread::GetDeviceThread()));
        // The window is destroyed only after the drain, then the hook is turned off for whatever
        // runs next.
        dialog.reset();
        Modal::Hook::Enable(false);
    }

    // Builds and shows the main window as the program does, and lets its start-up run.
    CKestrineDlg& Start()
    {
        dialog = std::make_unique<CKestrineDlg>();
        dialog->OnInitDialog();
        dialog->show();
        // A non-empty call-record folder shows that start-up has read or created its settings.
        EXPECT_TRUE(WaitFor([this] { return !dialog->homePage->GetPath(HomePage::CallRecordFolder).empty(); }));
        return *dialog;
    }

    QString UsbTooltip() const { return dialog->footer->usbButton->toolTip(); }
    std::wstring FooterPath() const { return dialog->footer->pathLabel->labelText; }

    Harness::TempEnvironment env;
    std::unique_ptr<CKestrineDlg> dialog;
};

using Harness::ReadFile;

// Answers the device-information query with a fixed reply, as a telephone would.
std::vector<std::string> AnswerDeviceInfo(const std::string& frame)
{
    // A frame that does not parse, or a payload that is not JSON, gets no reply at all.
    const std::unique_ptr<Data::USBPacket> request = Data::USBPacket::Parse(frame);
    if (!request)
        return {};
    json::Object body;
    try {
        json::Reader::Read(body, request->payload);
    } catch (const json::Exception&) {
        return {};
    }
    // The request's session number is echoed so the program can match the reply to its query.
    const int session = static_cast<int>(static_cast<const json::Number&>(body["session"]).Value());
    return {Frame("{\"session\":" + std::to_string(session) +
                  ",\"return_code\":0,\"data\":{\"serialnum\":\"序列-7\",\"softversion\":\"V9\","
                  "\"freespace\":12.9,\"totalspace\":4096,\"cardnum\":21,\"callnum\":34,"
                  "\"ringnum\":5,\"record_duration\":3,\"recordnum\":13}}")};
}

// The same, with a message the program did not ask for left behind on the read pipe.
std::vector<std::string> AnswerDeviceInfoAndLeaveAMessage(const std::string& frame)
{
    std::vector<std::string> frames = AnswerDeviceInfo(frame);
    // The extra frame follows only a real answer, so it arrives after the reply the program waits
    // for.
    if (!frames.empty())
        frames.push_back(Frame("stale"));
    return frames;
}

// A telephone with a few of everything: 12 cards, 2 ringtones.
Standin::SampleOptions SmallSample()
{
    // 12 cards and 2 ringtones are the counts the label checks expect.
    Standin::SampleOptions sample;
    sample.cards = 12;
    sample.directoryEntries = 3;
    sample.calls = 6;
    sample.localRecordings = 1;
    sample.ringtones = 2;
    sample.pictures = 1;
    sample.maxRecordingSeconds = 2;
    return sample;
}

// What a task on the device thread read from the telephone.
struct Heard {
    // Set on the device thread and polled on the test thread; `message` is written before `done`
    // is stored, so a reader that sees true also sees the message.
    std::atomic<bool> done{false};
    std::string message;
};

// Matches the void(void*) form that TaskThread::Post takes; `argument` must outlive the task.
void ReceiveOnDeviceThread(void* argument)
{
    auto* heard = static_cast<Heard*>(argument);
    heard->message = Data::DeviceRequest(0).Receive();
    heard->done = true;
}

} // namespace

TEST_F(MainDialogTest, FirstStartShowsTheHomePageWithDefaultsAndNoTelephone)
{
    CKestrineDlg& window = Start();
    // The window opens at a fixed 1024×728.
    EXPECT_EQ(window.size(), QSize(1024, 728));
    EXPECT_EQ(window.currentPage, window.homePage);
    EXPECT_FALSE(window.progressBar->isVisible());
    EXPECT_EQ(FooterPath(), L"首页");
    const fs::path quorrel = env.Documents() / "Quorrel";
    EXPECT_EQ(window.homePage->contactFolderEdit->text().toStdString(), (quorrel / "通讯录").string());
    EXPECT_EQ(window.homePage->callRecordFolderEdit->text().toStdString(), (quorrel / "通话记录").string());
    EXPECT_EQ(Util::Text::StringOp::ToUTF8(window.homePage->GetPath(HomePage::InnerContactFolder)),
              (quorrel / "集团名片").string());
    // First start writes the settings file into the default folder.
    EXPECT_TRUE(fs::is_regular_file(quorrel / "setting.dat"));
    EXPECT_TRUE(WaitFor([this] { return UsbTooltip() == "USB未连接"; }));
    EXPECT_EQ(window.homePage->serialLabel->labelText, kNotYetRead);
}

// Each step gives the command, the footer path it must show and whether the progress strip is
// visible; the home page hides the strip.
TEST_F(MainDialogTest, PageSwitchingMovesTheStripTheFooterAndTheButtonImages)
{
    CKestrineDlg& window = Start();
    CButtonST* home = window.navButtons[0];
    CButtonST* contact = window.navButtons[2];
    const struct {
        int command;
        std::wstring path;
        bool strip;
    } steps[] = {
        {ControlId::NavContact, L"通讯录", true},
        {ControlId::NavCallRecord, L"通话记录", true},
        {ControlId::NavInnerContact, L"集团名片", true},
        {ControlId::NavHome, L"首页", false},
        {ControlId::NavMusic, L"特色铃声", true},
        {ControlId::NavPicture, L"背景图片", true},
        {ControlId::NavHome, L"首页", false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.command);
        window.OnCommand(step.command);
        EXPECT_EQ(FooterPath(), step.path);
        EXPECT_EQ(window.progressBar->isVisible(), step.strip);
        EXPECT_TRUE(window.currentPage->isVisible());
        EXPECT_EQ(window.homePage->isVisible(), window.currentPage == window.homePage);
    }

    // The page shown keeps its highlighted image under and away from the mouse; the others
    // their normal pair.
    QTest::mouseClick(contact, Qt::LeftButton);
    EXPECT_EQ(window.currentPage, window.DataPage(ControlId::NavContact));
    // The shown page's button uses the highlighted image (index 5 for contacts); the others keep
    // their normal and over pair (0 and 1 for home).
    EXPECT_EQ(contact->NormalBitmap().toImage(), window.navBitmaps[5].toImage());
    EXPECT_EQ(home->NormalBitmap().toImage(), window.navBitmaps[0].toImage());
    EXPECT_EQ(home->OverBitmap().toImage(), window.navBitmaps[1].toImage());

    // Clicking the button of the page shown changes nothing; a page's window is made once.
    QWidget* pageWindow = window.DataPage(ControlId::NavContact);
    const int children = static_cast<int>(pageWindow->children().size());
    window.OnCommand(ControlId::NavContact);
    window.OnCommand(ControlId::NavHome);
    window.OnCommand(ControlId::NavContact);
    EXPECT_TRUE(window.DataPage(ControlId::NavContact)->IsCreated());
    // The child count is unchanged after leaving and returning, so the page's controls were not
    // built twice.
    EXPECT_EQ(static_cast<int>(pageWindow->children().size()), children);
    // Data pages sit below the 110-pixel header and are 625 pixels high.
    EXPECT_EQ(window.DataPage(ControlId::NavContact)->geometry(), Ui::Rect(0, 110, 1024, 625));
}

TEST_F(MainDialogTest, EnterAndEscLeaveTheWindowOpen)
{
    CKestrineDlg& window = Start();
    window.activateWindow();
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
        QTest::keyClick(&window, key);
        EXPECT_TRUE(window.isVisible());
    }
    // reject and accept leave the window shown just as the keys do.
    window.reject();
    window.accept();
    EXPECT_TRUE(window.isVisible());

    // Nor does Enter on a focused change button, as after its folder picker has closed.
    QPushButton* change = window.homePage->callRecordFolderButton;
    change->setFocus();
    QSignalSpy clicked(change, &QPushButton::clicked);
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter})
        QTest::keyClick(change, key);
    // Enter on a focused change button must not fire its click.
    EXPECT_EQ(clicked.count(), 0);
}

TEST_F(MainDialogTest, DeviceInformationFromTheStandinReachesTheLabels)
{
    Standin::Phone phone({env.Root() / "phone", "phone-1"});
    ASSERT_TRUE(phone.FillSample(SmallSample()));
    // Plugged in before Start, so the start-up query reaches the telephone.
    phone.Plug();

    CKestrineDlg& window = Start();
    HomePage& home = *window.homePage;
    ASSERT_TRUE(WaitFor([&] { return home.serialLabel->labelText != kNotYetRead; }));
    const Standin::DeviceFacts facts = phone.Store().Facts();
    using Util::Text::StringOp::FromUTF8;
    EXPECT_EQ(home.serialLabel->labelText, FromUTF8(facts.serialnum));
    EXPECT_EQ(home.softVersionLabel->labelText, FromUTF8(facts.softversion));
    EXPECT_EQ(home.totalSpaceLabel->labelText, std::to_wstring(facts.totalspace) + L"M");
    // Free space is fractional, so only the "M" suffix is checked here.
    EXPECT_EQ(home.freeSpaceLabel->labelText.back(), L'M');
    EXPECT_EQ(home.recordTimeLabel->labelText.substr(home.recordTimeLabel->labelText.size() - 2), L"小时");
    EXPECT_EQ(home.cardCountLabel->labelText, L"12");
    EXPECT_EQ(home.ringCountLabel->labelText, L"2");
    EXPECT_EQ(home.recordingCountLabel->labelText, std::to_wstring(phone.Store().RecordingCount()));
    EXPECT_NE(home.callCountLabel->labelText, kNotYetRead);
    // g_cardCount is the shared card count, set from the reply's cardnum.
    EXPECT_EQ(g_cardCount, 12);
    EXPECT_EQ(UsbTooltip(), "USB已连接");
    // The query was the first thing the telephone heard.
    ASSERT_FALSE(phone.Requests().empty());
    // Type "40" is the device-information query.
    EXPECT_EQ(static_cast<const json::String&>(phone.Requests().front()["type"]).Value(), "40");

    // Unplugged and plugged in again while the program runs: the watcher turns the footer.
    phone.Unplug();
    EXPECT_TRUE(WaitFor([&] { return UsbTooltip() == "USB未连接"; }));
    // The request count before re-plugging, so the wait below needs at least one new request.
    const std::size_t heard = phone.Requests().size();
    phone.Plug();
    EXPECT_TRUE(WaitFor([&] { return UsbTooltip() == "USB已连接"; }));
    EXPECT_TRUE(phone.WaitForRequests(heard + 1, std::chrono::seconds(10)));
}

// The telephone as its own process, killed the way a crash or a power loss ends it: its device
// folder stays behind with nothing listening. Every run serves the same data folder.
class KilledTelephoneTest : public MainDialogTest {
protected:
    void SetUp() override
    {
        MainDialogTest::SetUp();
        // The data folder is filled once; every Run serves it again.
        Standin::Phone data({env.Root() / "phone", "desk"});
        ASSERT_TRUE(data.FillSample(SmallSample()));
    }

    // Starts the telephone again; its output goes to a file of its own.
    void Run()
    {
        // One log per run, so QueriedAndConnected sees only what the current run heard.
        output = env.Root() / ("phone-" + std::to_string(++runs) + ".log");
        phone = std::make_unique<ChildProcess>(
            Harness::BesideProgram("kestrine-phone"),
            std::vector<std::string>{"--data", (env.Root() / "phone").string(), "--name", "desk"}, output);
        ASSERT_TRUE(phone->Started());
    }

    void Kill()
    {
        // SIGKILL gives the process no chance to clean up, which leaves its device folder behind.
        phone->Signal(SIGKILL);
        phone->Wait();
    }

    // The program asked this run of the telephone for the device information, and shows it connected.
    bool QueriedAndConnected() const
    {
        // The query line must appear in this run's log and the footer must show connected.
        return ReadFile(output).find("query.children type=40") != std::string::npos && UsbTooltip() == "USB已连接";
    }

    std::unique_ptr<ChildProcess> phone;
    fs::path output;
    int runs = 0;
};

TEST_F(KilledTelephoneTest, FooterTurnsAndTheTelephoneIsQueriedAgainWhenBack)
{
    Run();
    Start();
    ASSERT_TRUE(WaitFor([&] { return QueriedAndConnected(); }, 20s));

    Kill();
    // Even though the folder remains, the footer must turn to not connected within 3 s.
    EXPECT_EQ(DeviceInterface::ListDevicePaths().size(), 1u) << "the device folder stays";
    EXPECT_TRUE(WaitFor([&] { return UsbTooltip() == "USB未连接"; }, 3s));

    Run();
    EXPECT_TRUE(WaitFor([&] { return QueriedAndConnected(); }, 20s));
    // A normal SIGTERM ends the telephone with exit code 0.
    phone->Signal(SIGTERM);
    EXPECT_EQ(phone->Wait(), 0);
}

TEST_F(KilledTelephoneTest, TelephoneBackBeforeItWasMissedIsQueriedAgain)
{
    Run();
    Start();
    ASSERT_TRUE(WaitFor([&] { return QueriedAndConnected(); }, 20s));

    Kill();
    // Restarted at once, before the footer can turn; the new run must still be queried.
    Run();
    EXPECT_TRUE(WaitFor([&] { return QueriedAndConnected(); }, 20s));
    phone->Signal(SIGTERM);
    EXPECT_EQ(phone->Wait(), 0);
}

TEST_F(MainDialogTest, FractionalFreeSpaceShowsWholeMegabytes)
{
    Harness::ScriptedPeer peer("scripted-phone");
    peer.SetResponder(&AnswerDeviceInfo);
    CKestrineDlg& window = Start();
    HomePage& home = *window.homePage;
    // The recording count is waited on because it is one of the last labels filled.
    ASSERT_TRUE(WaitFor([&] { return home.recordingCountLabel->labelText != kNotYetRead; }));
    EXPECT_EQ(home.serialLabel->labelText, L"序列-7");
    EXPECT_EQ(home.softVersionLabel->labelText, L"V9");
    EXPECT_EQ(home.freeSpaceLabel->labelText, L"12M");
    EXPECT_EQ(home.totalSpaceLabel->labelText, L"4096M");
    EXPECT_EQ(home.recordTimeLabel->labelText, L"3小时");
    EXPECT_EQ(home.cardCountLabel->labelText, L"21");
    EXPECT_EQ(home.callCountLabel->labelText, L"34");
    EXPECT_EQ(home.recordingCountLabel->labelText, L"13");
    EXPECT_EQ(home.ringCountLabel->labelText, L"5");

    // Back on the home page after a switch, the two counts show the shared values. The contact
    // page's own count query (which this telephone answers without a count) has run by then.
    window.OnCommand(ControlId::NavContact);
    ASSERT_TRUE(ShellTest::DrainTaskThread(TaskThread::GetDeviceThread()));
    // The shared count is changed directly; the home page must show it when it is shown again.
    g_cardCount = 30;
    window.OnCommand(ControlId::NavHome);
    EXPECT_EQ(home.cardCountLabel->labelText, L"30");
}

TEST_F(MainDialogTest, StartUpDropsWhatTheTelephoneLeftAfterTheQuery)
{
    Harness::ScriptedPeer peer("scripted-phone");
    peer.SetResponder(&AnswerDeviceInfoAndLeaveAMessage);
    CKestrineDlg& window = Start();
    ASSERT_TRUE(WaitFor([&] { return window.homePage->recordingCountLabel->labelText != kNotYetRead; }));

    // The read-and-drop task follows the query and takes the stale message, so the next reader
    // hears only what comes after it.
    ASSERT_TRUE(peer.SendFrame(Frame("fresh")));
    Heard heard;
    // Posted behind start-up's tasks, so it reads only after the stale message was dropped.
    TaskThread::GetDeviceThread()->Post(&ReceiveOnDeviceThread, &heard);
    ASSERT_TRUE(WaitFor([&] { return heard.done.load(); }));
    EXPECT_EQ(heard.message, "fresh");
}

TEST_F(MainDialogTest, ChangeButtonsStoreTheChosenFolder)
{
    CKestrineDlg& window = Start();
    HomePage& home = *window.homePage;
    const QString before = home.callRecordFolderEdit->text();
    const std::string fileBefore = ReadFile(env.Documents() / "Quorrel" / "setting.dat");

    // An empty answer is a cancel: the edit and the settings file stay as they were.
    Modal::Hook::NextFolder(L"");
    home.callRecordFolderButton->click();
    EXPECT_EQ(home.callRecordFolderEdit->text(), before);
    EXPECT_EQ(ReadFile(env.Documents() / "Quorrel" / "setting.dat"), fileBefore);

    // A path with non-ASCII characters and a space, which must be stored unchanged.
    Modal::Hook::NextFolder(L"/数据/录音 ☃");
    home.callRecordFolderButton->click();
    EXPECT_EQ(home.callRecordFolderEdit->text(), "/数据/录音 ☃");
    EXPECT_EQ(home.GetPath(HomePage::CallRecordFolder), L"/数据/录音 ☃");
    // The choice is written as a CallRecord line ending in CR LF.
    EXPECT_NE(ReadFile(env.Documents() / "Quorrel" / "setting.dat").find("CallRecord=/数据/录音 ☃\r\n"),
              std::string::npos);
    // Choosing a folder does not create it.
    EXPECT_FALSE(fs::exists("/数据"));
}

TEST_F(MainDialogTest, TitleBarDragsMinimisesAndCloses)
{
    CKestrineDlg& window = Start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QPoint before = window.pos();
    QWidget* caption = window.title->caption;
    QTest::mousePress(caption, Qt::LeftButton, {}, QPoint(50, 10));
    QTest::mouseMove(caption, QPoint(150, 15));
    QTest::mouseRelease(caption, Qt::LeftButton, {}, QPoint(150, 15));
    // The drag moved the pointer by (100, 5), and the window must move by the same amount.
    EXPECT_TRUE(WaitFor([&] { return window.pos() == before + QPoint(100, 5); }));

    window.title->minimiseButton->click();
    EXPECT_TRUE(WaitFor([&] { return window.isMinimized(); }));
    window.showNormal();

    // The close button ends the modal loop, and with it the program.
    QTimer::singleShot(0, &window, [&window] { window.title->closeButton->click(); });
    // DoModal returns 0 after the close button.
    EXPECT_EQ(window.DoModal(), 0);
}

TEST_F(MainDialogTest, UsbIconCannotBePressed)
{
    CKestrineDlg& window = Start();
    QSignalSpy pressed(window.footer->usbButton, &CButtonST::pressed);
    QTest::mouseClick(window.footer->usbButton, Qt::LeftButton);
    // The icon only shows the link state and never emits pressed.
    EXPECT_EQ(pressed.count(), 0);
    EXPECT_EQ(UsbTooltip(), "USB未连接");
}

TEST_F(MainDialogTest, ClosingWaitsForTheRunningTaskAndDropsTheQueuedOnes)
{
    Start();
    struct Task {
        std::atomic<int> handBacks{0};
        std::atomic<bool> ended{false};
        std::atomic<bool> queuedRan{false};
    } task;
    // About 400 ms of work that hands a step back to the UI thread every 10 ms.
    TaskThread::GetDeviceThread()->Post(
        [](void* argument) {
            auto* state = static_cast<Task*>(argument);
            // A page's task reporting its progress while the window closes.
            for (int step = 0; step < 40; ++step) {
                UiThread::Run([state] { ++state->handBacks; });
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            state->ended = true;
        },
        &task);
    // Queued behind the first task; closing must drop it before it runs.
    TaskThread::GetDeviceThread()->Post([](void* argument) { static_cast<Task*>(argument)->queuedRan = true; }, &task);
    ASSERT_TRUE(WaitFor([&] { return task.handBacks > 0; }));
    // Destroying the dialog must wait for the running task to end.
    dialog.reset();
    EXPECT_TRUE(task.ended);
    EXPECT_FALSE(task.queuedRan);
    // Fewer than 40 hand-backs ran, so not every one posted while the window closed was run.
    EXPECT_LT(task.handBacks, 40);
}
