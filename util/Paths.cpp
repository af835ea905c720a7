/*
 * Finds the program's own folder through /proc/self/exe. The documents folder comes from the XDG
 * settings, with ~/Documents as the last resort. The runtime folder falls back to one under /tmp,
 * which is checked for type, owner and mode before it is used.
 */
#include "util/Paths.h"

#include <cstdlib>
#include <fstream>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include "util/StringOp.h"

namespace Util {
namespace {

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// Reads XDG_DOCUMENTS_DIR from user-dirs.dirs: XDG_DOCUMENTS_DIR="$HOME/Documents".
std::string documentsFromUserDirs(const std::string& home)
{
    std::string config = environment("XDG_CONFIG_HOME");
    if (config.empty())
        config = home + "/.config";
    std::ifstream file(config + "/user-dirs.dirs");
    std::string line;
    const std::string key = "XDG_DOCUMENTS_DIR=";
    while (std::getline(file, line)) {
        if (line.compare(0, key.size(), key) != 0)
            continue;
        std::string value = line.substr(key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        // With home /home/u, the quoted value $HOME/Docs becomes /home/u/Docs.
        if (value.compare(0, 5, "$HOME") == 0)
            value = home + value.substr(5);
        // A value that is still not absolute is skipped, and later lines are tried.
        if (!value.empty() && value.front() == '/')
            return value;
    }
    return {};
}

std::string stripTrailingSlashes(std::string path)
{
    // A lone "/" is kept so that the root does not become empty.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace

std::wstring GetRootFilePath()
{
    char buffer[PATH_MAX];
    // readlink adds no terminating NUL, so the string is built from the returned length.
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0)
        return {};
    const std::string path(buffer, static_cast<size_t>(length));
    // The part after the last '/' is the executable's name: "/opt/app/run" gives "/opt/app".
    return Text::StringOp::FromUTF8(path.substr(0, path.rfind('/')));
}

std::wstring GetMyDocumentPath()
{
    std::string documents = environment("XDG_DOCUMENTS_DIR");
    // A value that is not an absolute path counts as unset.
    if (documents.empty() || documents.front() != '/') {
        const std::string home = environment("HOME");
        if (home.empty())
            return {};
        documents = documentsFromUserDirs(home);
        if (documents.empty())
            documents = home + "/Documents";
    }
    return Text::StringOp::FromUTF8(stripTrailingSlashes(documents));
}

std::string GetRuntimeFolder(bool create)
{
    const std::string runtime = environment("XDG_RUNTIME_DIR");
    if (!runtime.empty() && runtime.front() == '/')
        return runtime;
    const std::string folder = "/tmp/kestrine-runtime-" + std::to_string(getuid());
    // The mkdir result is not used; an existing folder and a failed mkdir are both judged by the
    // check below.
    if (create)
        mkdir(folder.c_str(), 0700);
    // /tmp is shared: a folder that someone else made or may enter must not hold our pipes or lock.
    struct stat info {};
    // lstat does not follow a symbolic link, so a link fails the folder test, and any group or
    // other permission bit rejects the folder.
    if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid() ||
        (info.st_mode & 077) != 0)
        return {};
    return folder;
}

} // namespace Util
