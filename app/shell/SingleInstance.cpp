#include "app/shell/SingleInstance.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "util/Paths.h"

namespace SingleInstance {
std::string LockFilePath()
{
    const std::string folder = Util::GetRuntimeFolder(true);
    return folder.empty() ? std::string() : folder + "/Kestrine";
}

bool TakeLock()
{
    const std::string path = LockFilePath();
    if (path.empty())
        return false;
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return false;
    }
    // Held, open, for the whole life of the process; its end releases the lock.
    return true;
}

} // namespace SingleInstance
