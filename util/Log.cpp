#include "util/Log.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

#include "util/StringOp.h"

namespace Util {
namespace {
std::atomic<bool> s_writeLog_{true};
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
    const int fd = ::open(Text::StringOp::ToUTF8(path).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;

    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[80];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    // Every LF reaches the file as CR LF, those inside the text included.
    const std::string line = Text::StringOp::Replace(std::string(stamp) + " " + text + ":" + tag + "\n", "\n", "\r\n");
    ssize_t written;
    do {
        written = ::write(fd, line.data(), line.size());
    } while (written < 0 && errno == EINTR);
    ::close(fd);
    return true;
}

} // namespace Util
