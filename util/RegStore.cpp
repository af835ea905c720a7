/*
 * Maps each key to a folder under the user's config directory and keeps that key's values in one
 * binary file inside the folder. The file starts with a fixed header. Each value then follows as a
 * 4-byte little-endian name length, the name, the type, the data length and the data. Update is
 * the write path: it takes an flock on the key folder, loads the whole list, lets the caller
 * change it, and saves it by writing a temporary file, syncing it and renaming it over the old
 * one. FindKey resolves each level exactly first, then by an ASCII case-insensitive scan, and
 * creates only the store and root folders.
 */
#include "util/RegStore.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/file.h>
#include <system_error>
#include <unistd.h>

#include "util/StringOp.h"

namespace Util::RegStore {
namespace {

namespace fs = std::filesystem;

constexpr char valuesFile[] = ".values";
// Every values file must begin with these bytes; Load reports anything else as ERROR_BADDB.
constexpr char magic[] = "KREG1\n";

// Closes the descriptor and, unless kept, removes the temporary file it was opened on.
class TempFile {
public:
    // mkstemp fills in the trailing XXXXXX in place and creates the file exclusively. On failure
    // the path is cleared, so the destructor unlinks nothing.
    explicit TempFile(std::string pattern) : path_(std::move(pattern)), fd_(mkstemp(path_.data()))
    {
        if (fd_ < 0)
            path_.clear();
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile()
    {
        Close();
        // Keep is called only after the rename, so every earlier return in Save removes the partly
        // written temporary file.
        if (!kept_ && !path_.empty())
            unlink(path_.c_str());
    }

    int fd() const { return fd_; }
    const std::string& path() const { return path_; }
    bool Close()
    {
        // The result of close is reported so that Save also catches write errors that show up only
        // at close. The descriptor is reset so that the destructor does not close it a second
        // time.
        const bool ok = fd_ < 0 || close(fd_) == 0;
        fd_ = -1;
        return ok;
    }
    void Keep() { kept_ = true; }

private:
    std::string path_;
    int fd_;
    bool kept_ = false;
};

// An exclusive lock on a key's folder, held until destruction.
class FolderLock {
public:
    // The directory is locked rather than the values file, because Save replaces that file by
    // rename, and a lock on the old file would not cover its replacement.
    explicit FolderLock(const fs::path& folder) : fd_(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (fd_ < 0) {
            status_ = errno;
            return;
        }
        // flock waits until other holders release the lock; a wait cut short by a signal is
        // retried.
        while (flock(fd_, LOCK_EX) != 0) {
            if (errno != EINTR) {
                status_ = errno;
                return;
            }
        }
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    ~FolderLock()
    {
        if (fd_ >= 0)
            close(fd_);
    }

    // 0 when locked, else the errno of the failure.
    int Error() const { return status_; }

private:
    // -1 when open failed; status_ then holds open's errno.
    int fd_;
    int status_ = 0;
};

const char* RootName(HKEY root)
{
    switch (root) {
    case HKEY_CLASSES_ROOT: return "HKEY_CLASSES_ROOT";
    case HKEY_CURRENT_USER: return "HKEY_CURRENT_USER";
    case HKEY_LOCAL_MACHINE: return "HKEY_LOCAL_MACHINE";
    case HKEY_USERS: return "HKEY_USERS";
    case HKEY_CURRENT_CONFIG: return "HKEY_CURRENT_CONFIG";
    }
    // An unknown root gives null, which KeyFolder and FindKey turn into an empty path.
    return nullptr;
}

// A key name may hold any character but "\": "%", "/" and a leading "." are escaped so that every
// name is one plain folder name that can neither climb out of the store nor meet the values file.
std::string EncodeLevel(const std::string& name)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string folder;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto byte = static_cast<unsigned char>(name[i]);
        // "a/b" becomes "a%2Fb", "50%" becomes "50%25" and ".values" becomes "%2Evalues". A dot
        // that is not first stays, so "a.b" is unchanged.
        if (byte == '%' || byte == '/' || (i == 0 && byte == '.')) {
            folder += '%';
            folder += hex[byte >> 4];
            folder += hex[byte & 0x0f];
        } else {
            folder += name[i];
        }
    }
    return folder;
}

std::vector<std::string> Levels(const std::wstring& subKey)
{
    std::vector<std::string> levels;
    std::wstring level;
    // The appended backslash flushes the last level. Empty levels from leading, trailing or
    // doubled backslashes are skipped, so `\A\\B\` gives the two levels A and B.
    for (const wchar_t c : subKey + L'\\') {
        if (c != L'\\') {
            level += c;
        } else if (!level.empty()) {
            levels.push_back(EncodeLevel(Text::StringOp::ToUTF8(level)));
            level.clear();
        }
    }
    return levels;
}

// Turns errno from a file operation into a registry status; any errno not listed becomes
// ERROR_WRITE_FAULT.
long StatusOf(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS: return ERROR_ACCESS_DENIED;
    case ENOENT:
    case ENOTDIR: return ERROR_KEY_DELETED;
    default: return ERROR_WRITE_FAULT;
    }
}

void PutNumber(std::string& out, std::uint32_t number)
{
    for (int shift = 0; shift < 32; shift += 8)
        out += static_cast<char>((number >> shift) & 0xff);
}

bool TakeNumber(const std::string& in, std::size_t& at, std::uint32_t& number)
{
    // The callers keep at <= in.size(), so this subtraction counts the bytes left without
    // wrapping.
    if (in.size() - at < 4)
        return false;
    number = 0;
    for (int i = 0; i < 4; ++i)
        number |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[at + i])) << (8 * i);
    at += 4;
    return true;
}

bool TakeBytes(const std::string& in, std::size_t& at, std::string& bytes)
{
    std::uint32_t size = 0;
    // A length running past the end of the content marks a damaged or cut file.
    if (!TakeNumber(in, at, size) || in.size() - at < size)
        return false;
    bytes = in.substr(at, size);
    at += size;
    return true;
}

bool WriteAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        // write may take fewer bytes than asked, so the loop resumes where it stopped. A result of
        // 0 counts as failure so the loop cannot spin.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

fs::path Root()
{
    fs::path config;
    // Only absolute paths are used. A relative or unset XDG_CONFIG_HOME falls back to
    // HOME/.config; without an absolute HOME there is no store, and no key opens.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/')
        config = xdg;
    else if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        config = fs::path(home) / ".config";
    else
        return fs::path();
    return config / "Kestrine" / "registry";
}

// Computes the path only: it touches no files and matches no case.
fs::path KeyFolder(HKEY root, const std::wstring& subKey)
{
    const char* rootName = RootName(root);
    const fs::path store = Root();
    if (!rootName || store.empty())
        return fs::path();
    fs::path folder = store / rootName;
    for (const std::string& level : Levels(subKey))
        folder /= level;
    return folder;
}

fs::path FindKey(HKEY root, const std::wstring& subKey)
{
    const char* rootName = RootName(root);
    const fs::path store = Root();
    if (!rootName || store.empty())
        return fs::path();

    // Root keys always exist; the store keeps them private to the user.
    std::error_code ec;
    // Errors are ignored here. A store that could not be made shows up later, as an empty result
    // from the level search or from the final directory check.
    fs::create_directories(store.parent_path(), ec);
    // owner_all is set only when this call creates the store; an existing store keeps its
    // permissions.
    if (fs::create_directory(store, ec))
        fs::permissions(store, fs::perms::owner_all, ec);
    fs::path folder = store / rootName;
    fs::create_directory(folder, ec);

    for (const std::string& level : Levels(subKey)) {
        // The exact encoded name is tried first. Only when it is missing is the folder scanned for
        // a name equal without regard to ASCII case, and the first match in directory order wins.
        if (fs::is_directory(folder / level, ec)) {
            folder /= level;
            continue;
        }
        fs::path match;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            if (it->is_directory(ec) && SameName(it->path().filename().string(), level)) {
                match = it->path();
                break;
            }
        }
        if (match.empty())
            return fs::path();
        folder = match;
    }
    // Read, write and search access are all required, because a Reg always opens its key for both
    // reading and writing.
    if (!fs::is_directory(folder, ec) || access(folder.c_str(), R_OK | W_OK | X_OK) != 0)
        return fs::path();
    return folder;
}

long Load(const fs::path& key, std::vector<Value>& values)
{
    values.clear();
    std::error_code ec;
    if (!fs::is_directory(key, ec))
        return ERROR_KEY_DELETED;
    const fs::path file = key / valuesFile;
    // A key with no values file yet simply has no values.
    if (!fs::exists(file, ec))
        return ERROR_SUCCESS;

    std::ifstream in(file, std::ios::binary);
    if (!in)
        return ERROR_ACCESS_DENIED;
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return ERROR_ACCESS_DENIED;

    const std::string header(magic);
    // A file shorter than the header also compares unequal, so an empty or cut file gives
    // ERROR_BADDB.
    if (content.compare(0, header.size(), header) != 0)
        return ERROR_BADDB;
    std::size_t at = header.size();
    while (at < content.size()) {
        Value value;
        if (!TakeBytes(content, at, value.name) || !TakeNumber(content, at, value.type) ||
            !TakeBytes(content, at, value.data)) {
            // The list is cleared so that the caller never sees part of it. Update returns before
            // saving, which leaves a damaged file untouched.
            values.clear();
            return ERROR_BADDB;
        }
        values.push_back(std::move(value));
    }
    return ERROR_SUCCESS;
}

long Save(const fs::path& key, const std::vector<Value>& values)
{
    std::string content(magic);
    for (const Value& value : values) {
        PutNumber(content, static_cast<std::uint32_t>(value.name.size()));
        content += value.name;
        PutNumber(content, value.type);
        PutNumber(content, static_cast<std::uint32_t>(value.data.size()));
        content += value.data;
    }

    // The temporary file is made in the key folder itself, so the rename stays on one filesystem
    // and swaps the file in one step.
    TempFile temp((key / (std::string(valuesFile) + ".XXXXXX")).string());
    if (temp.fd() < 0)
        return StatusOf(errno);
    // The data is synced before the rename, so the values file's name never points at data not yet
    // written out.
    if (!WriteAll(temp.fd(), content) || fsync(temp.fd()) != 0)
        return StatusOf(errno);
    if (!temp.Close())
        return StatusOf(errno);
    if (rename(temp.path().c_str(), (key / valuesFile).c_str()) != 0)
        return StatusOf(errno);
    temp.Keep();
    return ERROR_SUCCESS;
}

long Update(const fs::path& key, const std::function<void(std::vector<Value>&)>& change)
{
    // The lock lives until return, spanning Load, change and Save, so concurrent Updates of one
    // key apply one after another.
    const FolderLock lock(key);
    if (lock.Error())
        return StatusOf(lock.Error());
    std::vector<Value> values;
    if (const long status = Load(key, values))
        return status;
    change(values);
    return Save(key, values);
}

bool SameName(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Only A–Z are folded. Other letters' UTF-8 bytes must match exactly, so "É" and "é" are
        // different names.
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

} // namespace Util::RegStore
