#pragma once

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace Harness {

// A program run by a test or a benchmark, with its standard output and error in a file; killed (SIGKILL) and
// reaped when the object goes if it still runs. It inherits the environment, so a
// TempEnvironment made before it applies to it too.
//
//   Harness::ChildProcess phone(Harness::BesideProgram("kestrine-phone"), {"--name", "desk"}, log);
//   phone.Signal(SIGTERM);
//   EXPECT_EQ(phone.Wait(), 0);
class ChildProcess {
public:
    ChildProcess(const std::filesystem::path& program, std::vector<std::string> arguments,
                 const std::filesystem::path& output);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return pid_ > 0; }
    void Signal(int signal) const;
    // Waits for the end; the exit status, -1 when it ended by a signal.
    int Wait();

private:
    pid_t pid_ = -1;
};

// Starts arguments[0] (looked up on PATH when `searchPath` is set) with standard output and
// error going to `output`; its process id, -1 when it could not start.
pid_t Spawn(std::vector<std::string> arguments, const std::filesystem::path& output, bool searchPath);

// A program built beside the running executable.
std::filesystem::path BesideProgram(const std::string& program);

} // namespace Harness
