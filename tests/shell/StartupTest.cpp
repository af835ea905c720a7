/*
 * Tests the shell's startup pieces in a temporary environment: the single-instance lock and the
 * settings file that holds the three working folders. RunProgram starts the built program as a
 * child process on Qt's offscreen platform. It polls waitpid within a bound and returns the exit
 * state and the captured output; a child still running at the bound is killed and reported as not
 * exited. Each test first builds its own Harness::TempEnvironment, which supplies the runtime
 * folder, the Documents folder and the root that the code under test resolves against.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>

#include "app/shell/Settings.h"
#include "app/shell/SingleInstance.h"
#include "harness/ChildProcess.h"
#include "harness/Files.h"
#include "harness/TempEnvironment.h"
#include "tests/support/Wait.h"
#include "util/Paths.h"
#include "util/StringOp.h"

namespace {

namespace fs = std::filesystem;

using Harness::ReadFile;

// Outcome of one run; the defaults (not exited, status -1, no output) stand for a program that
// could not be started or was killed at the bound.
struct Finished {
    bool exited = false;
    int status = -1;
    std::string output;
};

// Starts the program with its output going to `output` and waits a bounded time for it to end;
// a program still running is killed.
Finished RunProgram(const std::string& program, const fs::path& output, std::chrono::seconds bound)
{
    // The program inherits this environment: no window of it needs a display.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // A negative pid means the start failed, and the default Finished goes back, so the test sees
    // exited as false.
    const pid_t child = Harness::Spawn({program}, output, false);
    if (child < 0)
        return {};
    Finished finished;
    int status = 0;
    // With WNOHANG, waitpid gives 0 while the child still runs and nonzero once it has ended or
    // can no longer be waited for, so any nonzero result ends the poll.
    if (!TestSupport::WaitUntil([&] { return waitpid(child, &status, WNOHANG) != 0; }, bound)) {
        // Killed at the bound, the child is still reaped with a blocking waitpid so no zombie is
        // left; its output is not read.
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        return finished;
    }
    finished.exited = WIFEXITED(status);
    // A child ended by a signal reports -1, not the signal number.
    finished.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    finished.output = ReadFile(output);
    return finished;
}

} // namespace

// The lock is taken here first, so the started program finds it held and must leave at once with
// status 0, writing nothing.
TEST(SingleInstanceTest, SecondStartEndsAtOnceWithoutAWord)
{
    Harness::TempEnvironment env;
    EXPECT_EQ(SingleInstance::LockFilePath(), (env.Runtime() / "Kestrine").string());
    ASSERT_TRUE(SingleInstance::TakeLock());
    // The lock is per open file: a second take in this process fails as another process's would.
    EXPECT_FALSE(SingleInstance::TakeLock());

    const Finished second = RunProgram(Util::Text::StringOp::ToUTF8(Util::GetRootFilePath()) + "/Kestrine",
                                       env.Root() / "second.log", std::chrono::seconds(20));
    EXPECT_TRUE(second.exited);
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.output, "");
}

// With no settings file yet, LoadOrCreate makes the three folders under Documents and writes the
// file with CRLF line ends and the keys in the order InnerContact, Contact, CallRecord.
TEST(SettingsTest, FirstStartCreatesTheThreeFoldersAndTheFile)
{
    Harness::TempEnvironment env;
    const fs::path quorrel = env.Documents() / "Quorrel";
    const Settings::WorkingFolders folders = Settings::LoadOrCreate();

    const std::wstring base = Util::Text::StringOp::FromUTF8(quorrel.string());
    EXPECT_EQ(folders.innerContact, base + L"/集团名片");
    EXPECT_EQ(folders.contact, base + L"/通讯录");
    EXPECT_EQ(folders.callRecord, base + L"/通话记录");
    for (const char* name : {"集团名片", "通讯录", "通话记录"})
        EXPECT_TRUE(fs::is_directory(quorrel / name)) << name;
    const std::string q = quorrel.string();
    EXPECT_EQ(ReadFile(quorrel / "setting.dat"),
              "[PathSetting]\r\n"
              "InnerContact=" +
                  q +
                  "/集团名片\r\n"
                  "Contact=" +
                  q +
                  "/通讯录\r\n"
                  "CallRecord=" +
                  q + "/通话记录\r\n");
}

// An existing file is taken as it is: keys it lacks come back empty, no folder is created, and a
// value with a space and non-ASCII characters is kept byte for byte.
TEST(SettingsTest, ExistingFileIsReadAsItStandsAndLeftUntouched)
{
    Harness::TempEnvironment env;
    const fs::path quorrel = env.Documents() / "Quorrel";
    fs::create_directories(quorrel);
    const std::string content = "[PathSetting]\r\nContact=/data/通讯录 ☃\r\n";
    std::ofstream(quorrel / "setting.dat", std::ios::binary) << content;

    const Settings::WorkingFolders folders = Settings::LoadOrCreate();
    EXPECT_EQ(folders.innerContact, L"");
    EXPECT_EQ(folders.contact, L"/data/通讯录 ☃");
    EXPECT_EQ(folders.callRecord, L"");
    EXPECT_EQ(ReadFile(quorrel / "setting.dat"), content);
    EXPECT_FALSE(fs::exists(quorrel / "通讯录"));
}

// Store writes the section header and just the one key when the file does not exist yet, and
// LoadOrCreate reads the value back unchanged.
TEST(SettingsTest, StoreWritesOneKeyInUtf8AndCreatesAMissingFile)
{
    Harness::TempEnvironment env;
    fs::create_directories(env.Documents() / "Quorrel");
    // Characters outside GBK survive: the value is UTF-8.
    Settings::Store(Settings::kCallRecordKey, L"/data/录音 ☃ 😀");
    EXPECT_EQ(ReadFile(env.Documents() / "Quorrel" / "setting.dat"), "[PathSetting]\r\nCallRecord=/data/录音 ☃ 😀\r\n");
    EXPECT_EQ(Settings::LoadOrCreate().callRecord, L"/data/录音 ☃ 😀");
}
