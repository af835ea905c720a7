/*
 * Makes a new version of a file beside it and swaps it in whole. The constructor copies the source
 * into a hidden, uniquely named file in the target's folder, and the caller changes that copy
 * through Path. Commit then sets the copy's permissions, flushes it, renames it over the target
 * and flushes the folder. Remove unlinks the copy on every failure and in the destructor.
 */
#include "app/phonebook/StagedFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "util/UniqueFd.h"

namespace {

bool CopyBytes(int from, int to)
{
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        if (!Util::WriteAll(to, std::string_view(buffer, static_cast<std::size_t>(got))))
            return false;
    }
}

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

void SyncFolder(const std::string& folder)
{
    const Util::UniqueFd directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.Get() >= 0)
        ::fsync(directory.Get());
}

} // namespace

StagedFile::StagedFile(const std::string& targetPath, const std::string& source) : target(targetPath)
{
    // The process id and this counter give each copy its own name: the first copy for
    // /data/book.xls in process 4321 is /data/.book.xls-4321-0. O_EXCL below refuses a name that
    // is already taken.
    static std::atomic<unsigned> copies{0};
    const Util::UniqueFd from(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (from.Get() < 0)
        return;
    const std::string name = target.substr(target.rfind('/') + 1);
    const std::string staged =
        FolderOf(target) + "." + name + "-" + std::to_string(::getpid()) + "-" + std::to_string(copies++);
    Util::UniqueFd to(::open(staged.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (to.Get() < 0)
        return;
    // Set before the bytes go in, so Remove also unlinks a half-written copy.
    path = staged;
    if (!CopyBytes(from.Get(), to.Get()) || !to.Close()) {
        Remove();
        return;
    }
    struct stat old {};
    // The mode is kept only when the copy is of the target itself; 07777 keeps the permission,
    // set-id and sticky bits and drops the file type.
    if (source == target && ::stat(target.c_str(), &old) == 0)
        mode = old.st_mode & 07777;
}

StagedFile::~StagedFile()
{
    Remove();
}

void StagedFile::Remove()
{
    if (!path.empty())
        ::unlink(path.c_str());
    path.clear();
}

bool StagedFile::Commit()
{
    if (!Made())
        return false;
    {
        // The permissions go on last: the copy was written whatever they are.
        const Util::UniqueFd staged(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        if (staged.Get() < 0 || (mode && ::fchmod(staged.Get(), *mode) != 0) || ::fsync(staged.Get()) != 0) {
            Remove();
            return false;
        }
    }
    // The copy lies in the target's own folder, so the rename stays on one file system and puts
    // the whole new file in the old one's place.
    if (std::rename(path.c_str(), target.c_str()) != 0) {
        Remove();
        return false;
    }
    // The copy's name is now the target's, so clearing it keeps Remove from unlinking the
    // committed file.
    path.clear();
    // The new name is made lasting too; the file itself is already whole either way.
    SyncFolder(FolderOf(target));
    return true;
}
