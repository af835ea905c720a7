/*
 * Copies a file by reading it whole into memory, writing the bytes to a new temporary file in the
 * target's folder, and renaming that over the target only once every byte is written and the
 * descriptor is closed. Any failed write, close or rename unlinks the temporary and returns false.
 */
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "app/phonebook/spreadsheet/Workbook.h"
#include "util/FileOps.h"
#include "util/StringOp.h"

namespace Spreadsheet {

bool CopyTemplate(const std::wstring& from, const std::wstring& to)
{
    // Together with the process id, this counter gives each copy a distinct temporary name; O_EXCL
    // fails rather than reuse an existing file.
    static std::atomic<unsigned> copies{0};
    if (!Util::File::Exist(from))
        return false;
    const std::string bytes = Util::File::ReadAllContent(from);
    const std::string target = Util::Text::StringOp::ToUTF8(to);
    // A new file beside the target (mode 0666 less the umask) that is moved over it when whole.
    const std::string temporary = target.substr(0, target.rfind('/') + 1) + ".kestrine-copy-" +
        std::to_string(getpid()) + "-" + std::to_string(copies++);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    std::size_t written = 0;
    bool ok = true;
    while (ok && written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        // A write returning zero counts as a failure, so the loop cannot spin without progress.
        ok = n > 0;
        if (ok)
            written += static_cast<std::size_t>(n);
    }
    // Close is checked as well, since a write error can surface only there.
    ok = ::close(fd) == 0 && ok;
    if (!ok || std::rename(temporary.c_str(), target.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace Spreadsheet
