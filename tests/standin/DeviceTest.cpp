// The telephone as a device: appearing, disappearing, reconnection, and the program kestrine-phone.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <signal.h>
#include <thread>

#include "harness/ChildProcess.h"
#include "protocol/DeviceRequest.h"
#include "protocol/ProtocolConstants.h"
#include "protocol/Requests.h"
#include "tests/standin/PhoneFixture.h"
#include "tests/support/Wait.h"
#include "usb/DeviceInterface.h"

namespace StandinTest {
namespace {

using namespace std::chrono_literals;
namespace Type = Data::ResourceType;

using Harness::ChildProcess;

// Each test starts from the fixture's plugged-in telephone, whose store these tests expect to hold
// 300 contact cards and 180 group directory entries.
class DeviceTest : public PhoneFixture {};

TEST_F(DeviceTest, UnplugLeavesNothingThatReadsAsPresentAndPlugComesBack)
{
    const std::string path = phone->DevicePath();
    EXPECT_TRUE(DeviceInterface::IsDevicePresent(path));
    // Unplugging must remove the device file itself, so nothing lists or reads as present.
    phone->Unplug();
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(DeviceInterface::ListDevicePaths().empty());
    EXPECT_FALSE(UsbPort::DeviceChange());

    // Plugging in again reuses the same path. DeviceChange must report the return before the
    // exchange reads the unchanged store.
    phone->Plug();
    EXPECT_EQ(phone->DevicePath(), path);
    ASSERT_TRUE(UsbPort::DeviceChange());
    EXPECT_EQ(NumberOf(DataOf(Data::GetCount(Type::GroupDirectory).Transfer()), "count"), 180);
}

TEST_F(DeviceTest, ExchangesGoOnAfterAUsbReset)
{
    EXPECT_EQ(NumberOf(DataOf(Data::GetCount(Type::ContactCards).Transfer()), "count"), 300);
    // Several resets in a row must not break the link or lose the store.
    ASSERT_TRUE(UsbPort::Reset());
    EXPECT_EQ(NumberOf(DataOf(Data::GetCount(Type::ContactCards).Transfer()), "count"), 300);
    ASSERT_TRUE(UsbPort::Reset());
    ASSERT_TRUE(UsbPort::Reset());
    // Asking for 0 to 4 yields five children, so both ends of the range are inclusive.
    EXPECT_EQ(ChildrenOf(Data::Query(Type::ContactCards, 0, 4).Transfer()).Size(), 5u);
}

// The program's start-up: the device information, then one read that drops whatever is left.
TEST_F(DeviceTest, NothingIsLeftForTheDrainingReadAtStartUp)
{
    const json::Object info = Data::Query(Type::DeviceInfo, 0, 30).Transfer();
    EXPECT_NE(info.Find("data"), info.End());
    // A receive right after the device-info reply must come back empty, because that reply arrived
    // whole. The following count proves the link is still in step.
    EXPECT_EQ(Data::DeviceRequest(0).Receive(), "");
    EXPECT_EQ(NumberOf(DataOf(Data::GetCount(Type::ContactCards).Transfer()), "count"), 300);
}

TEST_F(DeviceTest, SecondTelephoneOfTheSameNameCannotAppear)
{
    // The second telephone has its own data folder but reuses the fixture's name. Plug must throw,
    // and the first device stays present.
    Standin::Phone other({environment.Root() / "other-data", "phone"});
    EXPECT_THROW(other.Plug(), std::runtime_error);
    EXPECT_TRUE(DeviceInterface::IsDevicePresent(phone->DevicePath()));
}

TEST_F(DeviceTest, EachHandledRequestIsLoggedOnOneLine)
{
    std::vector<std::string> lines;
    std::mutex mutex;
    // The log is swapped while the telephone is unplugged, so every line after Plug reaches the
    // callback. The mutex guards lines because the callback may run on another thread.
    phone->Unplug();
    UsbPort::DeviceChange();
    phone->SetLog([&](const std::string& line) {
        std::lock_guard lock(mutex);
        lines.push_back(line);
    });
    phone->Plug();
    ASSERT_TRUE(UsbPort::DeviceChange());
    // Asking for 5 to 6 returns two cards. The log line must carry the sent type and the fields
    // begin=5 and count=6, plus the number of children answered.
    Data::Query(Type::ContactCards, 5, 6).Transfer();
    // Unplugging and clearing the log stops further callbacks before lines is searched.
    phone->Unplug();
    phone->SetLog(nullptr);
    std::lock_guard lock(mutex);
    const auto request = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("query.children") != std::string::npos;
    });
    ASSERT_NE(request, lines.end());
    EXPECT_NE(request->find("type=50"), std::string::npos) << *request;
    EXPECT_NE(request->find("begin=5 count=6"), std::string::npos) << *request;
    EXPECT_NE(request->find("2 children"), std::string::npos) << *request;
    EXPECT_EQ(request->find('\n'), std::string::npos);
}

std::filesystem::path ProgramPath()
{
    return Harness::BesideProgram("kestrine-phone");
}

std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path);
    // Reads the whole file. A file that cannot be opened yields an empty string.
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(ProgramTest, HelpDocumentsTheOptions)
{
    Harness::TempEnvironment environment;
    const std::filesystem::path output = environment.Root() / "help.txt";
    // The child's output goes to a file. --help must exit with 0 and name every option listed
    // below.
    ChildProcess program(ProgramPath(), {"--help"}, output);
    ASSERT_TRUE(program.Started());
    EXPECT_EQ(program.Wait(), 0);
    const std::string text = ReadText(output);
    for (const char* option : {"--data", "--sample", "--seed", "--name", "--silent", "--refuse", "--broken-frame",
                               "--broken-json", "--slow", "--repeat", "--unplug-after", "--fault"})
        EXPECT_NE(text.find(option), std::string::npos) << option;
}

TEST(ProgramTest, SampleTelephoneAnswersAndLeavesNothingOnSigterm)
{
    Harness::TempEnvironment environment;
    const std::filesystem::path output = environment.Root() / "phone.log";
    // WaitUntil polls for up to 20 s because the device appears only once the separate process has
    // started.
    ChildProcess program(
        ProgramPath(), {"--sample", "--seed", "7", "--data", (environment.Root() / "data").string(), "--name", "desk"},
        output);
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(TestSupport::WaitUntil([] { return UsbPort::DeviceChange(); }, 20s));
    const json::Object reply = Data::Query(Type::DeviceInfo, 0, 30).Transfer();
    // cardnum of 300 matches the sample's default card count, as the seed alone was given.
    EXPECT_EQ(reply["data"]["cardnum"].As<json::Number>().Value(), 300);

    // On SIGTERM the program must exit with 0 and take its device away. Its log must hold the
    // device-info query above as a query.children line for type 40.
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(), 0);
    EXPECT_TRUE(DeviceInterface::ListDevicePaths().empty());
    EXPECT_FALSE(UsbPort::DeviceChange());
    const std::string log = ReadText(output);
    EXPECT_NE(log.find("query.children type=40"), std::string::npos) << log;
}

TEST(ProgramTest, BadOptionIsRefused)
{
    Harness::TempEnvironment environment;
    ChildProcess program(ProgramPath(), {"--no-such-option"}, environment.Root() / "out.txt");
    ASSERT_TRUE(program.Started());
    // An unknown option ends the program with status 2, apart from the 0 of a clean run.
    EXPECT_EQ(program.Wait(), 2);
}

} // namespace
} // namespace StandinTest
