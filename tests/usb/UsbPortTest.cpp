/*
 * Drives the process-wide USB port against scripted telephones, each of which serves a device
 * folder with two pipes. A test plugs in peers, calls DeviceChange to attach or detach, and talks
 * through ReadFromUsb and WriteToUsb, while two counters record how often the load and clear
 * callbacks run. The fixture tears down the peers, resets the port and removes the callbacks,
 * because the port's state outlives a single test. The log is read back line by line, so each step
 * can be checked for the exact lines it leaves.
 */
#include "usb/UsbPort.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "harness/ScriptedPeer.h"
#include "harness/TempEnvironment.h"
#include "usb/DeviceInterface.h"
#include "util/Log.h"

namespace {

using namespace std::string_literals;
using Harness::ScriptedPeer;
using Clock = std::chrono::steady_clock;

// Default read size; the largest frame checked is exactly this size.
constexpr unsigned kExchangeBuffer = 2048;

// Incremented by the callbacks the port runs when it opens a telephone and when it sees one
// removed; SetUp zeroes them.
std::atomic<int> g_loads{0};
std::atomic<int> g_clears{0};

void CountLoad()
{
    ++g_loads;
}

void CountClear()
{
    ++g_clears;
}

std::string Pattern(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 37 + 11) % 256); // zero bytes included
    return bytes;
}

std::string Read(unsigned length = kExchangeBuffer)
{
    std::string buffer(length, 'x');
    // The buffer is prefilled with 'x' and cut to the returned count, so only what the port
    // reported is compared.
    const unsigned count = UsbPort::ReadFromUsb(buffer.data(), length);
    return buffer.substr(0, count);
}

unsigned Write(const std::string& frame)
{
    // Returns the count the port reports as written, which is 0 when nothing is open.
    return UsbPort::WriteToUsb(frame.data(), static_cast<unsigned>(frame.size()));
}

class UsbPortTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The log folder is created under Documents, and logging is turned on for the test.
        std::filesystem::create_directory(env_.Documents() / "Quorrel");
        Util::SetWriteLog(true);
        g_loads = 0;
        g_clears = 0;
        UsbPort::SetLoadResource(&CountLoad);
        UsbPort::SetClearResource(&CountClear);
    }

    void TearDown() override
    {
        // The port is process-wide: leave it closed, with its last lines in this test's log.
        peers_.clear();
        // Reset runs after the peers are gone, which leaves the port closed for the next test.
        UsbPort::Reset();
        UsbPort::SetLoadResource(nullptr);
        UsbPort::SetClearResource(nullptr);
    }

    ScriptedPeer& Plug(const std::string& name = "telephone")
    {
        // Each peer lives in its own heap object, so the returned reference stays valid when
        // peers_ grows.
        peers_.push_back(std::make_unique<ScriptedPeer>(name));
        return *peers_.back();
    }

    ScriptedPeer& Attach()
    {
        ScriptedPeer& phone = Plug();
        EXPECT_TRUE(UsbPort::DeviceChange());
        // Waiting for the peer to see the connection ensures a frame written next has a pipe to
        // travel through.
        EXPECT_TRUE(phone.WaitForConnections(1));
        return phone;
    }

    std::filesystem::path LogFile() const { return env_.Documents() / "Quorrel" / "vexlo_log.log"; }

    // "<text>:<tag>" of each log line, time stamps checked and dropped.
    std::vector<std::string> LogLines() const
    {
        std::ifstream in(LogFile(), std::ios::binary);
        const std::string content((std::istreambuf_iterator<char>(in)), {});
        std::vector<std::string> lines;
        // Every line must begin with a 20-character stamp such as "YYYY-MM-DD HH:MM:SS ", and
        // lines end in CRLF.
        const std::regex stamp(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d )");
        std::size_t start = 0;
        for (std::size_t end; (end = content.find("\r\n", start)) != std::string::npos; start = end + 2) {
            const std::string line = content.substr(start, end - start);
            EXPECT_TRUE(line.size() >= 20 && std::regex_match(line.substr(0, 20), stamp)) << line;
            lines.push_back(line.substr(std::min<std::size_t>(20, line.size())));
        }
        // Anything after the last CRLF is a line that was never finished.
        EXPECT_EQ(start, content.size()) << "unterminated line";
        return lines;
    }

    Harness::TempEnvironment env_;
    std::vector<std::unique_ptr<ScriptedPeer>> peers_;
};

TEST_F(UsbPortTest, WithoutTelephoneNothingOpensOrMovesOrLogs)
{
    // The first call runs before the class folder exists and the second with the folder present
    // but empty; neither opens anything.
    EXPECT_FALSE(UsbPort::DeviceChange());
    ASSERT_NE(DeviceInterface::CreateInterfaceClassFolder(), "");
    EXPECT_FALSE(UsbPort::DeviceChange());

    EXPECT_FALSE(UsbPort::IsOpen());
    EXPECT_EQ(g_loads, 0);
    EXPECT_EQ(g_clears, 0);
    EXPECT_EQ(Write("B0000E00000"), 0u);
    const auto start = Clock::now();
    // A closed port answers a read at once instead of waiting out its timeout.
    EXPECT_EQ(Read(), "");
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
    // Nothing happened that logs, so the log file is never created.
    EXPECT_FALSE(std::filesystem::exists(LogFile()));
}

TEST_F(UsbPortTest, AttachOpensBothPipesOnceAndCallsLoadOnce)
{
    ScriptedPeer& phone = Plug();
    // Logging is switched off before the attach, which must switch it back on.
    Util::SetWriteLog(false);

    EXPECT_TRUE(UsbPort::DeviceChange());
    EXPECT_TRUE(UsbPort::IsOpen());
    EXPECT_TRUE(Util::IsWriteLogOn());
    EXPECT_EQ(g_loads, 1);
    ASSERT_TRUE(phone.WaitForConnections(1));

    // A second DeviceChange with the same telephone keeps the link: load does not run again, and
    // the peer still counts one connection per pipe.
    EXPECT_TRUE(UsbPort::DeviceChange());
    EXPECT_EQ(g_loads, 1);
    EXPECT_EQ(g_clears, 0);
    EXPECT_EQ(phone.Connections(ScriptedPeer::Pipe::ToPc), 1);
    EXPECT_EQ(phone.Connections(ScriptedPeer::Pipe::FromPc), 1);
}

TEST_F(UsbPortTest, RemovalClosesBothPipesWithOneLineEachAndTurnsTheLogOff)
{
    ScriptedPeer& phone = Attach();
    const unsigned attachments = UsbPort::Attachments();
    phone.Unplug();

    // Noticing the removal closes the port, runs clear once, turns logging off and writes one
    // close line per pipe.
    EXPECT_FALSE(UsbPort::DeviceChange());
    EXPECT_FALSE(UsbPort::IsOpen());
    EXPECT_EQ(g_clears, 1);
    EXPECT_EQ(g_loads, 1);
    EXPECT_FALSE(Util::IsWriteLogOn());
    EXPECT_EQ(LogLines(),
              (std::vector<std::string>{"usb read Handle:usbHandle close", "usb write Handle:usbHandle close"}));
    EXPECT_EQ(Write("x"), 0u);
    EXPECT_EQ(Read(), "");

    // Once detached, a repeated DeviceChange does not run clear again.
    EXPECT_FALSE(UsbPort::DeviceChange());
    EXPECT_EQ(g_clears, 1);

    // Plugged in again, it opens as new.
    phone.Plug();
    EXPECT_TRUE(UsbPort::DeviceChange());
    EXPECT_EQ(g_loads, 2);
    EXPECT_EQ(UsbPort::Attachments(), attachments + 1);
    ASSERT_TRUE(phone.WaitForConnections(2));
    EXPECT_EQ(Write("again"), 5u);
    EXPECT_EQ(phone.ReadFrame(), "again");
}

TEST_F(UsbPortTest, PulledOutBeforeDeviceChangeStillReadsAsOpenButMovesNothing)
{
    ScriptedPeer& phone = Attach();
    phone.Unplug();

    // Until DeviceChange looks, the port still reads as open, but a write moves nothing and a read
    // returns empty in under 2.5 s, well short of the wait an idle attached read takes.
    EXPECT_TRUE(UsbPort::IsOpen());
    EXPECT_EQ(Write("lost"), 0u);
    const auto start = Clock::now();
    EXPECT_EQ(Read(), "");
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(2500));
    EXPECT_EQ(g_clears, 0);
    // The read saw the telephone's end of the pipe; the failed write left no line.
    EXPECT_EQ(LogLines(), (std::vector<std::string>{":eof"}));
}

TEST_F(UsbPortTest, FramesPassIntactInBothDirections)
{
    ScriptedPeer& phone = Attach();
    // One byte, the upload's buffer, the largest frame and the exchange's whole buffer.
    for (const std::size_t size : {1u, 1948u, 1963u, 2048u}) {
        SCOPED_TRACE(size);
        const std::string frame = Pattern(size);
        EXPECT_EQ(Write(frame), size);
        EXPECT_EQ(phone.ReadFrame(), frame);

        ASSERT_TRUE(phone.SendFrame(frame));
        // Every size fits in Read's default buffer of 2048 bytes.
        EXPECT_EQ(Read(), frame);
    }

    // Frames sent back to back stay apart, and the buffer is zeroed beyond a short one.
    ASSERT_TRUE(phone.SendFrame("first"));
    ASSERT_TRUE(phone.SendFrame("2"));
    EXPECT_EQ(Read(), "first");
    std::string buffer(16, 'x');
    // The second frame was kept apart for the second read instead of being merged into the first.
    EXPECT_EQ(UsbPort::ReadFromUsb(buffer.data(), 16), 1u);
    EXPECT_EQ(buffer, "2"s + std::string(15, '\0'));
}

TEST_F(UsbPortTest, LogShowsWrittenFramesWholeAndReadFramesUpToTheFirstZero)
{
    ScriptedPeer& phone = Attach();
    // A written frame is logged whole, zero byte included; a read frame is logged only up to its
    // first zero, with a note that the 2 characters logged differ from the 5 bytes read.
    EXPECT_EQ(Write("ab\0cd"s), 5u);
    ASSERT_TRUE(phone.ReadFrame());
    ASSERT_TRUE(phone.SendFrame("hello"));
    EXPECT_EQ(Read(), "hello");
    ASSERT_TRUE(phone.SendFrame("ab\0cd"s));
    EXPECT_EQ(Read(), "ab\0cd"s);

    EXPECT_EQ(LogLines(),
              (std::vector<std::string>{
                  "ab\0cd:write"s,
                  "hello:--else - direct ReadFile",
                  "ab:--else - direct ReadFile --strLength:2 != readedLength:5",
              }));
}

TEST_F(UsbPortTest, ReadDeliversAFrameThatComesDuringTheWait)
{
    ScriptedPeer& phone = Attach();
    // The read starts before the frame is sent, so it may already be waiting when the frame
    // arrives.
    auto reader = std::async(std::launch::async, [] { return Read(); });
    ASSERT_TRUE(phone.SendFrame("late"));
    EXPECT_EQ(reader.get(), "late");

    const std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), 1u);
    // Which branch depends on whether the frame beat the read to the pipe.
    EXPECT_TRUE(lines[0] == "late:--wait_object_0" || lines[0] == "late:--else - direct ReadFile") << lines[0];
}

TEST_F(UsbPortTest, ReadWithNothingToDeliverReturnsZeroAfterTheWait)
{
    Attach();
    const auto start = Clock::now();
    // With a link open and nothing sent, the read waits its full timeout of at least 2.9 s,
    // returns zero bytes and logs nothing.
    EXPECT_EQ(Read(), "");
    const auto waited = Clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(2900));
    EXPECT_LT(waited, std::chrono::seconds(10));
    EXPECT_FALSE(std::filesystem::exists(LogFile()));
}

TEST_F(UsbPortTest, ResetWhileAttachedReconnectsWithoutCallback)
{
    ScriptedPeer& phone = Attach();
    const unsigned attachments = UsbPort::Attachments();

    // Reset while attached closes and reopens both pipes: the peer sees a second connection and
    // the log gets both close lines, but load does not run and the attachment count stays the
    // same.
    EXPECT_TRUE(UsbPort::Reset());
    EXPECT_TRUE(UsbPort::IsOpen());
    EXPECT_EQ(UsbPort::Attachments(), attachments) << "the same telephone";
    EXPECT_TRUE(Util::IsWriteLogOn());
    EXPECT_EQ(g_loads, 1);
    ASSERT_TRUE(phone.WaitForConnections(2));
    EXPECT_EQ(LogLines(),
              (std::vector<std::string>{"usb read Handle:usbHandle close", "usb write Handle:usbHandle close"}));

    EXPECT_EQ(Write("after"), 5u);
    EXPECT_EQ(phone.ReadFrame(), "after");
    ASSERT_TRUE(phone.SendFrame("back"));
    EXPECT_EQ(Read(), "back");
}

TEST_F(UsbPortTest, ResetWhileDetachedEndsClosedWithoutCallback)
{
    // With nothing attached, Reset returns false.
    EXPECT_FALSE(UsbPort::Reset());

    ScriptedPeer& phone = Attach();
    phone.Unplug();
    // After an unplug, Reset closes the port without running clear; the port is then closed, so
    // the next DeviceChange has nothing to clear either.
    EXPECT_FALSE(UsbPort::Reset());
    EXPECT_FALSE(UsbPort::IsOpen());
    EXPECT_FALSE(Util::IsWriteLogOn());
    EXPECT_EQ(g_clears, 0);
    EXPECT_EQ(Write("x"), 0u);

    EXPECT_FALSE(UsbPort::DeviceChange());
    EXPECT_EQ(g_clears, 0);
}

TEST_F(UsbPortTest, StaleDeviceFolderReadsAsAbsent)
{
    ScriptedPeer& dead = Plug("a-dead");
    // Die leaves the folder and its PIPE00 entry behind with nothing listening, so the folder must
    // not count as a device.
    dead.Die();
    ASSERT_TRUE(std::filesystem::exists(std::filesystem::path(dead.DevicePath()) / "PIPE00"));

    EXPECT_FALSE(UsbPort::DeviceChange());
    EXPECT_EQ(g_loads, 0);
    EXPECT_FALSE(std::filesystem::exists(LogFile()));

    // A live telephone beside it is found past the stale folder.
    ScriptedPeer& live = Plug("b-live");
    EXPECT_TRUE(UsbPort::DeviceChange());
    ASSERT_TRUE(live.WaitForConnections(1));
    EXPECT_EQ(Write("here"), 4u);
    EXPECT_EQ(live.ReadFrame(), "here");

    // The telephone that died and left its folder counts as gone.
    live.Die();
    // A live peer that dies while attached counts as removed, and clear runs once.
    EXPECT_FALSE(UsbPort::DeviceChange());
    EXPECT_EQ(g_clears, 1);
}

// A telephone that dies leaves its folder behind; back at once, it is present again before
// anyone saw it gone. The dead link still reads as a removal, and the next look opens it anew.
TEST_F(UsbPortTest, TelephoneThatDiesAndComesBackIsRemovedAndOpenedAgain)
{
    ScriptedPeer& phone = Attach();
    ASSERT_TRUE(phone.SendFrame("unread"));
    EXPECT_FALSE(UsbPort::IsLinkLost()) << "a frame waiting is no hang-up";

    phone.Die();
    // After Die the link reads as lost, and it stays lost after the telephone comes back, because
    // the open pipes still lead to the dead peer.
    EXPECT_TRUE(UsbPort::IsLinkLost());
    phone.Plug();
    EXPECT_TRUE(UsbPort::IsLinkLost());

    // The lost link is taken as a removal even though the folder is present again: clear runs and
    // the port closes, and the next look opens it anew with a second load.
    EXPECT_FALSE(UsbPort::DeviceChange());
    EXPECT_FALSE(UsbPort::IsOpen());
    EXPECT_FALSE(UsbPort::IsLinkLost());
    EXPECT_EQ(g_clears, 1);
    EXPECT_EQ(LogLines(),
              (std::vector<std::string>{"usb read Handle:usbHandle close", "usb write Handle:usbHandle close"}));

    EXPECT_TRUE(UsbPort::DeviceChange());
    EXPECT_EQ(g_loads, 2);
    ASSERT_TRUE(phone.WaitForConnections(2));
    EXPECT_FALSE(UsbPort::IsLinkLost());
    EXPECT_EQ(Write("again"), 5u);
    EXPECT_EQ(phone.ReadFrame(), "again");
    EXPECT_TRUE(UsbPort::DeviceChange());
    EXPECT_EQ(g_loads, 2);
}

TEST_F(UsbPortTest, DevicePathLongerThanASocketAddressWorks)
{
    // A 150-character peer name makes the device path longer than a Unix socket address can hold,
    // and frames must still pass both ways.
    ScriptedPeer& phone = Plug(std::string(150, 'p'));
    ASSERT_TRUE(UsbPort::DeviceChange());
    ASSERT_TRUE(phone.WaitForConnections(1));
    EXPECT_EQ(Write("long"), 4u);
    EXPECT_EQ(phone.ReadFrame(), "long");
    ASSERT_TRUE(phone.SendFrame("way"));
    EXPECT_EQ(Read(), "way");
}

// The peer's responder is what exchange tests build on: every frame answered, in order,
// also across a reset.
TEST_F(UsbPortTest, PeerResponderAnswersEachFrame)
{
    ScriptedPeer& phone = Attach();
    // Every frame is answered with two frames, which must arrive in order.
    phone.SetResponder([](const std::string& frame) { return std::vector<std::string>{frame + "-1", frame + "-2"}; });

    EXPECT_EQ(Write("q"), 1u);
    EXPECT_EQ(Read(), "q-1");
    EXPECT_EQ(Read(), "q-2");

    // After the reset the same responder answers on the new connection, and no frame is left
    // waiting at the peer.
    ASSERT_TRUE(UsbPort::Reset());
    EXPECT_EQ(Write("r"), 1u);
    EXPECT_EQ(Read(), "r-1");
    EXPECT_EQ(Read(), "r-2");
    EXPECT_EQ(phone.PendingFrames(), 0u);
}

} // namespace
