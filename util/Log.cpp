#include "util/Log.h"

#include <atomic>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "util/StringOp.h"
#include "util/UniqueFd.h"

namespace Util {
namespace {
std::atomic<bool> s_writeLog_{true};
// Only one writer at a time moves the file aside.
std::mutex s_rotation;

UniqueFd OpenForAppending(const std::string& path)
{
    return UniqueFd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666));
}

// Moves the open file aside when `adding` more bytes would take it past the limit, and opens a
// new one in its place. When the move fails the line goes on into the file as it is.
void MakeRoom(UniqueFd& file, const std::string& path, std::size_t adding)
{
    struct stat opened {};
    if (::fstat(file.Get(), &opened) != 0 || opened.st_size == 0 ||
        static_cast<std::uintmax_t>(opened.st_size) + adding <= kTrafficLogLimit)
        return;
    const std::lock_guard lock(s_rotation);
    // Another writer may have moved it aside already; then the file at `path` is a new one.
    struct stat current {};
    const bool stillThere =
        ::stat(path.c_str(), &current) == 0 && current.st_dev == opened.st_dev && current.st_ino == opened.st_ino;
    if (stillThere && ::rename(path.c_str(), (path + ".1").c_str()) != 0)
        return;
    file = OpenForAppending(path);
}

} // namespace

void SetWriteLog(bool on)
{
    s_writeLog_ = on;
}

bool IsWriteLogOn()
{
    return s_writeLog_;
}

bool WriteLog(const std::wstring& path, const std::string& tag, const std::string& text)
{
    if (!s_writeLog_)
        return false;
    const std::string filePath = Text::StringOp::ToUTF8(path);
    UniqueFd file = OpenForAppending(filePath);
    if (!file.IsValid())
        return false;

    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[80];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    // Every LF reaches the file as CR LF, those inside the text included.
    const std::string line = Text::StringOp::Replace(std::string(stamp) + " " + text + ":" + tag + "\n", "\n", "\r\n");
    MakeRoom(file, filePath, line.size());
    if (!file.IsValid())
        return false;
    WriteAll(file.Get(), line);
    return true;
}

} // namespace Util
