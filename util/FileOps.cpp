/*
 * File and folder helpers over POSIX calls that take wide paths and turn them into UTF-8 before
 * each system call. The File and Folder namespaces and the free functions share private helpers:
 * readableFile decides whether a file exists, renameNoReplace backs both Rename calls,
 * listMatching backs counting and listing, and createPath and deleteTree walk folder trees.
 * WriteAllContent writes a sibling and renames it over the target, while the append helpers write
 * in place.
 */
#include "util/FileOps.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <memory>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include "util/Paths.h"
#include "util/StringOp.h"
#include "util/UniqueFd.h"

namespace Util {
namespace {

using Text::StringOp::FromUTF8;
using Text::StringOp::ToUTF8;

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};
using DirPtr = std::unique_ptr<DIR, DirCloser>;

std::string native(const std::wstring& path)
{
    return ToUTF8(path);
}

bool isDirectory(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// lstat, so a symbolic link counts as existing even when its target does not.
bool exists(const std::string& path)
{
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

// A readable file that is not a folder.
bool readableFile(const std::string& path)
{
    // fopen follows links, and opening a folder for reading can succeed, so the folder test comes
    // after it.
    FilePtr file(std::fopen(path.c_str(), "r"));
    if (!file)
        return false;
    struct stat info {};
    return fstat(fileno(file.get()), &info) == 0 && !S_ISDIR(info.st_mode);
}

// Moves without replacing an existing target, as the Windows move does.
bool renameNoReplace(const std::string& from, const std::string& to)
{
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // EINVAL or ENOSYS is taken to mean the flag is not supported here; any other error ends the
    // move as a failure.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // Without the flag, the target is checked first and then the plain rename runs, which would
    // replace it.
    if (exists(to))
        return false;
    return std::rename(from.c_str(), to.c_str()) == 0;
}

// A fresh name in the target's folder. It does not repeat the target's name, so a target whose
// name is near the length limit can still be written.
std::string uniqueSibling(const std::string& path)
{
    // Process id, a counter shared by all threads and a per-thread random number keep two writers
    // apart: "/a/b.txt" gives "/a/.part-<pid>-0-<random>", and a path without "/" gives a name in
    // the current folder.
    static std::atomic<unsigned> counter{0};
    thread_local std::mt19937 random{std::random_device{}()};
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    return folder + ".part-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + "-" +
        std::to_string(random());
}

struct Listing {
    std::string folder;
    std::vector<std::string> names;
};

Listing listMatching(const std::wstring& pattern)
{
    const std::string text = native(pattern);
    const size_t slash = text.rfind('/');
    Listing listing;
    listing.folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : text.substr(0, slash));
    const std::string mask = slash == std::string::npos ? text : text.substr(slash + 1);
    DirPtr dir(opendir(listing.folder.c_str()));
    if (!dir)
        return listing;
    // Without FNM_PERIOD a mask such as "*" also matches "." and "..", so they are counted and
    // listed too.
    while (const dirent* entry = readdir(dir.get())) {
        // Names match without regard to case, as on the system these folders came from.
        if (fnmatch(mask.c_str(), entry->d_name, FNM_CASEFOLD) == 0)
            listing.names.emplace_back(entry->d_name);
    }
    std::sort(listing.names.begin(), listing.names.end());
    return listing;
}

bool createPath(const std::wstring& path)
{
    const size_t slash = path.rfind(L'/');
    bool parentOk = true;
    if (slash != std::wstring::npos) {
        const std::wstring parent = path.substr(0, slash);
        // A parent that is a single name, with no separator, is not created or checked here.
        const bool bare = parent.find(L'/') == std::wstring::npos && parent.find(L'\\') == std::wstring::npos;
        if (!bare && !Folder::Exist(parent))
            parentOk = createPath(parent);
    } else if (path.find(L'\\') != std::wstring::npos) {
        // Here a backslash is an ordinary character of a name, so the "/" form is the folder
        // meant; creating the path as given as well would add a stray folder named with backslashes.
        return createPath(Text::StringOp::Replace(path, L"\\", L"/"));
    }
    if (!parentOk)
        return false;
    if (Folder::Exist(path))
        return true;
    return mkdir(native(path).c_str(), 0777) == 0;
}

void deleteTree(const std::string& dir)
{
    {
        DirPtr handle(opendir(dir.c_str()));
        if (handle) {
            while (const dirent* entry = readdir(handle.get())) {
                const std::string name = entry->d_name;
                if (name == "." || name == "..")
                    continue;
                // dir always ends in "/", so the name is joined straight on.
                const std::string full = dir + name;
                struct stat info {};
                if (lstat(full.c_str(), &info) != 0)
                    continue;
                // A link to a folder goes as a link: never follow it out of the tree.
                if (S_ISDIR(info.st_mode)) {
                    deleteTree(full + "/");
                } else {
                    unlink(full.c_str());
                }
            }
        }
    }
    // Failures along the way are passed over; rmdir then fails and leaves the folder if anything
    // inside could not be removed.
    rmdir(dir.c_str());
}

} // namespace

bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        // An interrupted write is retried; a write of zero bytes counts as failure so the loop
        // cannot spin.
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

namespace File {

bool Exist(const std::wstring& path)
{
    return readableFile(native(path));
}

bool Create(const std::wstring& path)
{
    // False for a file that already exists and can be read; O_EXCL makes the open itself fail for
    // any other existing name.
    if (Exist(path))
        return false;
    // Never empties a file that exists but cannot be read.
    const UniqueFd fd(::open(native(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    return fd.Get() >= 0;
}

bool Destroy(const std::wstring& path)
{
    // Files only: an empty folder is not removed here.
    return ::unlink(native(path).c_str()) == 0;
}

bool Rename(const std::wstring& from, const std::wstring& to)
{
    return renameNoReplace(native(from), native(to));
}

bool WriteAllContent(const std::wstring& path, const std::string& bytes)
{
    // Written beside the target and moved over it, so a failed write never leaves half a file.
    const std::string target = native(path);
    const std::string temporary = uniqueSibling(target);
    UniqueFd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd.Get() < 0)
        return false;
    struct stat info {};
    // A regular file being replaced passes its permission bits to the new one, so the rename keeps
    // its mode.
    if (stat(target.c_str(), &info) == 0 && S_ISREG(info.st_mode))
        fchmod(fd.Get(), info.st_mode & 07777);
    const bool written = WriteAll(fd.Get(), bytes);
    // std::rename replaces an existing target, unlike Rename; on any failure the temporary is
    // unlinked.
    if (!fd.Close() || !written || std::rename(temporary.c_str(), target.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

std::string ReadAllContent(const std::wstring& path)
{
    const std::string name = native(path);
    UniqueFd fd(::open(name.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0)
        return {};
    struct stat info {};
    if (fstat(fd.Get(), &info) != 0 || S_ISDIR(info.st_mode))
        return {};
    std::string bytes;
    // The size is only a capacity hint; the loop reads until end of file whatever it was.
    bytes.reserve(static_cast<size_t>(std::max<off_t>(info.st_size, 0)));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // A read error ends the loop like end of file, returning the bytes read so far.
        if (n <= 0)
            break;
        bytes.append(buffer, static_cast<size_t>(n));
    }
    return bytes;
}

unsigned int GetLength(const std::wstring& path)
{
    struct stat info {};
    // 0 for a missing path or anything but a regular file, so a folder has length 0; the size is
    // cast to unsigned int.
    if (stat(native(path).c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return 0;
    return static_cast<unsigned int>(info.st_size);
}

} // namespace File

namespace Folder {

bool Exist(const std::wstring& path)
{
    return isDirectory(native(path));
}

bool Create(const std::wstring& path)
{
    // One level only, mode 0777 narrowed by the umask; fails when the parent is missing or the
    // folder exists.
    return mkdir(native(path).c_str(), 0777) == 0;
}

bool CreatePath(const std::wstring& path)
{
    return createPath(path);
}

bool Destroy(const std::wstring& path)
{
    return rmdir(native(path).c_str()) == 0;
}

bool Rename(const std::wstring& from, const std::wstring& to)
{
    return renameNoReplace(native(from), native(to));
}

unsigned int GetCount(const std::wstring& pattern)
{
    return static_cast<unsigned int>(listMatching(pattern).names.size());
}

std::vector<std::wstring> GetFiles(const std::wstring& pattern)
{
    std::vector<std::wstring> names;
    for (const std::string& name : listMatching(pattern).names)
        names.push_back(FromUTF8(name));
    return names;
}

} // namespace Folder

bool FileExist(const std::wstring& path)
{
    return readableFile(native(path));
}

bool CreateFileS(const std::wstring& path)
{
    // Append mode creates a missing file and never truncates an existing one; the file closes as
    // the pointer goes.
    FilePtr file(std::fopen(native(path).c_str(), "ab"));
    return true;
}

unsigned int GetFileLength(const std::wstring& path)
{
    struct stat info {};
    // Unlike File::GetLength, a missing or non-regular path gives all bits set rather than 0.
    if (stat(native(path).c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return static_cast<unsigned int>(-1);
    return static_cast<unsigned int>(info.st_size);
}

bool CreateSaveFile(const std::wstring& path, const std::string& bytes)
{
    // Empty content returns before opening, so no empty file is created.
    if (bytes.empty())
        return true;
    FilePtr file(std::fopen(native(path).c_str(), "ab"));
    if (file)
        std::fwrite(bytes.data(), 1, bytes.size(), file.get());
    return true;
}

bool CheckFolderExist(const std::wstring& path)
{
    return Folder::Exist(path);
}

std::wstring DirectoryPath(const std::wstring& sub)
{
    return GetMyDocumentPath() + sub;
}

bool CreateDirectry_QW(const std::wstring& path)
{
    // Only the part before the first "." is walked: "a/b/c.txt" runs mkdir on "a" then "a/b";
    // starting at index 1 skips the empty prefix of a leading "/", and mkdir failures are ignored.
    const size_t dot = path.find(L'.');
    const std::wstring walked = path.substr(0, dot);
    for (size_t i = 1; i < walked.size(); ++i)
        if (walked[i] == L'/')
            mkdir(native(walked.substr(0, i)).c_str(), 0777);
    return false;
}

void DeleteDirFile(std::wstring dir)
{
    // Names are joined straight onto the folder: without its "/", "x" + "a" would name the sibling "xa".
    if (dir.empty())
        return;
    if (dir.back() != L'/')
        dir += L'/';
    deleteTree(native(dir));
}

bool IsProcessRunAsAdmin()
{
    return geteuid() == 0;
}

} // namespace Util
