/*
 * Checks the helpers that place and find device folders and pass frames over sockets. The class
 * folder sits under the runtime folder, or under a per-user folder in /tmp when no runtime folder
 * is set. Devices are the subfolders listed there in name order, and a listed folder counts as
 * present only when its pipes are live. Frames travel over a sequenced-packet socket pair, where
 * an empty frame is a real record, distinct from end of file.
 */
#include "usb/DeviceInterface.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "harness/TempEnvironment.h"

namespace {

using namespace DeviceInterface;
using Util::UniqueFd;

TEST(DeviceInterface, ClassFolderLivesUnderTheRuntimeFolder)
{
    Harness::TempEnvironment env;
    // The folder does not exist yet, so the path is known but no device is listed.
    const std::string expected =
        (env.Runtime() / "device-interfaces" / "{8E120C45-4968-4188-BA19-9A82361C8FA8}").string();
    EXPECT_EQ(InterfaceClassFolder(), expected);
    EXPECT_TRUE(ListDevicePaths().empty());

    EXPECT_EQ(CreateInterfaceClassFolder(), expected);
    std::filesystem::create_directory(expected + "/b");
    std::filesystem::create_directory(expected + "/a");
    std::ofstream(expected + "/not-a-device");
    // Only folders are listed, sorted by name even though "b" was created first; the plain file is
    // skipped.
    EXPECT_EQ(ListDevicePaths(), (std::vector<std::string>{expected + "/a", expected + "/b"}));
    // Folders with no live pipes are not devices.
    int error = 0;
    // A listed folder with no live pipes is not present, and the check reports a nonzero error.
    EXPECT_FALSE(IsDevicePresent(expected + "/a", &error));
    EXPECT_NE(error, 0);
}

TEST(DeviceInterface, WithoutRuntimeFolderAPrivateTmpFolderIsUsed)
{
    Harness::TempEnvironment env;
    ::unsetenv("XDG_RUNTIME_DIR");
    const std::string base = "/tmp/kestrine-runtime-" + std::to_string(::getuid());

    EXPECT_EQ(CreateInterfaceClassFolder(), base + "/device-interfaces/{8E120C45-4968-4188-BA19-9A82361C8FA8}");
    struct stat info {};
    ASSERT_EQ(::lstat(base.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(info.st_uid, ::getuid());
}

TEST(DeviceInterface, EmptyRecordIsNotTheEnd)
{
    int pair[2];
    // SOCK_SEQPACKET keeps record boundaries, so a zero-length send arrives as its own empty
    // record.
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair), 0);
    UniqueFd near(pair[0]);
    UniqueFd far(pair[1]);
    char buffer[8];

    // On an empty socket a receive reports WouldBlock instead of waiting, and a 10 ms wait times
    // out.
    EXPECT_EQ(ReceiveFrame(near.Get(), buffer, sizeof buffer).status, IoStatus::WouldBlock);
    EXPECT_EQ(WaitForFrame(near.Get(), 10), WaitResult::TimedOut);

    ASSERT_EQ(SendFrame(far.Get(), "", 0).status, IoStatus::Done);
    ASSERT_EQ(WaitForFrame(near.Get(), 1000), WaitResult::Ready);
    const IoResult empty = ReceiveFrame(near.Get(), buffer, sizeof buffer);
    EXPECT_EQ(empty.status, IoStatus::Done);
    EXPECT_EQ(empty.count, 0u);

    ASSERT_EQ(SendFrame(far.Get(), "last", 4).status, IoStatus::Done);
    // After the far end closes, the frame already queued still arrives, then EndOfFile follows,
    // and a send on the broken pair fails.
    far.Close();
    const IoResult last = ReceiveFrame(near.Get(), buffer, sizeof buffer);
    EXPECT_EQ(last.status, IoStatus::Done);
    EXPECT_EQ(std::string(buffer, last.count), "last");
    EXPECT_EQ(ReceiveFrame(near.Get(), buffer, sizeof buffer).status, IoStatus::EndOfFile);
    EXPECT_EQ(SendFrame(near.Get(), "x", 1).status, IoStatus::Failed);
}

} // namespace
