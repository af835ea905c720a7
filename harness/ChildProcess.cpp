/*
 * Starts programs with posix_spawn, sending their standard output and error to one file, and wraps
 * such a program in an owner that kills and reaps it. Spawn builds argv, opens the output as
 * descriptor 1 and copies it onto 2. ChildProcess puts the program path in front as argv[0] and
 * does no PATH search. Wait reaps once and clears the id, so later Wait, Signal or destruction do
 * nothing.
 */
#include "harness/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <utility>

extern char** environ;

namespace Harness {

pid_t Spawn(std::vector<std::string> arguments, const std::filesystem::path& output, bool searchPath)
{
    std::vector<char*> argv;
    // argv points into `arguments`, a by-value parameter that lives until the spawn returns.
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Standard error shares the descriptor just opened as standard output, so both go to the same
    // file in the order they are written.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    const int spawned = searchPath ? posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ)
                                   : posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

ChildProcess::ChildProcess(const std::filesystem::path& program, std::vector<std::string> arguments,
                           const std::filesystem::path& output)
{
    arguments.insert(arguments.begin(), program.string());
    pid_ = Spawn(std::move(arguments), output, false);
}

ChildProcess::~ChildProcess()
{
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        // Reaping after SIGKILL leaves no zombie behind.
        Wait();
    }
}

void ChildProcess::Signal(int signal) const
{
    if (pid_ > 0)
        ::kill(pid_, signal);
}

int ChildProcess::Wait()
{
    if (pid_ <= 0)
        return -1;
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    // A normal exit gives its status (0 to 255); death by a signal gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::filesystem::path BesideProgram(const std::string& program)
{
    // Linux-only: the running executable's real path comes from /proc.
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / program;
}

} // namespace Harness
