#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "app/shell/Settings.h"
#include "app/shell/SingleInstance.h"
#include "harness/TempEnvironment.h"
#include "tests/support/Wait.h"
#include "util/Paths.h"
#include "util/StringOp.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

struct Finished {
    bool exited = false;
    int status = -1;
    std::string output;
};

// Starts the program and waits a bounded time for it to end; a program still running is killed.
Finished RunProgram(const std::string& program, std::chrono::seconds bound)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        dup2(pipeFds[1], STDERR_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeFds[1]);
    Finished finished;
    int status = 0;
    if (!TestSupport::WaitUntil([&] { return waitpid(child, &status, WNOHANG) != 0; }, bound)) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        close(pipeFds[0]);
        return finished;
    }
    finished.exited = WIFEXITED(status);
    finished.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    char buffer[4096];
    ssize_t count = 0;
    while ((count = read(pipeFds[0], buffer, sizeof buffer)) > 0)
        finished.output.append(buffer, static_cast<std::size_t>(count));
    close(pipeFds[0]);
    return finished;
}

} // namespace

TEST(SingleInstanceTest, SecondStartEndsAtOnceWithoutAWord)
{
    Harness::TempEnvironment env;
    EXPECT_EQ(SingleInstance::LockFilePath(), (env.Runtime() / "Kestrine").string());
    ASSERT_TRUE(SingleInstance::TakeLock());
    // The lock is per open file: a second take in this process fails as another process's would.
    EXPECT_FALSE(SingleInstance::TakeLock());

    const Finished second =
        RunProgram(Util::Text::StringOp::ToUTF8(Util::GetRootFilePath()) + "/Kestrine", std::chrono::seconds(20));
    EXPECT_TRUE(second.exited);
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.output, "");
}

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

TEST(SettingsTest, StoreWritesOneKeyInUtf8AndCreatesAMissingFile)
{
    Harness::TempEnvironment env;
    fs::create_directories(env.Documents() / "Quorrel");
    // Characters outside GBK survive: the value is UTF-8.
    Settings::Store(Settings::kCallRecordKey, L"/data/录音 ☃ 😀");
    EXPECT_EQ(ReadFile(env.Documents() / "Quorrel" / "setting.dat"), "[PathSetting]\r\nCallRecord=/data/录音 ☃ 😀\r\n");
    EXPECT_EQ(Settings::LoadOrCreate().callRecord, L"/data/录音 ☃ 😀");
}
