/*
 * Finds, probes and connects to devices that appear as folders under the runtime folder's
 * device-interfaces/kTelephoneInterfaceClass path, each holding two Unix SEQPACKET socket files
 * named kReadPipe and kWritePipe. ListDevicePaths lists those folders. IsDevicePresent probes both
 * sockets without connecting to the device, and ConnectPipe and ListenPipe open the client and
 * server ends. ReceiveFrame, SendFrame, IsHungUp and WaitForFrame then work on the resulting
 * descriptors and report errno values as results. Socket paths too long for sun_path are reached
 * through /proc/self/fd.
 */
#include "usb/DeviceInterface.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include "util/Paths.h"

namespace DeviceInterface {
namespace {

constexpr const char* kInterfacesFolder = "/device-interfaces/";

bool MakeFolder(const std::string& path)
{
    // Mode 0700 keeps the folder private to the user; an existing folder counts as success, but an
    // existing file of that name does not.
    if (::mkdir(path.c_str(), 0700) == 0)
        return true;
    struct stat info {};
    return errno == EEXIST && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Calls use(address, size) for the socket file folder/name and returns its result (0 or an errno).
// sun_path holds 107 bytes; a longer path goes through the folder's descriptor under
// /proc/self/fd, which the kernel follows like the folder itself.
template <typename Use>
int WithPipeAddress(const std::string& folder, const std::string& name, Use use)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string path = folder + "/" + name;
    // folderFd stays open until use returns, because the /proc path names this descriptor.
    Util::UniqueFd folderFd;
    // A path that leaves no room for the terminator in sun_path is rerouted; a 120-byte path
    // becomes /proc/self/fd/N/name, with N the descriptor just opened.
    if (path.size() >= sizeof address.sun_path) {
        folderFd = Util::UniqueFd(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!folderFd.IsValid())
            return errno;
        path = "/proc/self/fd/" + std::to_string(folderFd.Get()) + "/" + name;
        if (path.size() >= sizeof address.sun_path)
            return ENAMETOOLONG;
    }
    // The terminator is copied too.
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return use(reinterpret_cast<const sockaddr*>(&address), static_cast<socklen_t>(sizeof address));
}

// 0 when a socket is alive behind the file. A datagram probe cannot connect to the device's
// SEQPACKET socket: the kernel answers EPROTOTYPE when one is bound there and ECONNREFUSED when
// the file is left over, and the device never sees a connection.
int ProbePipe(const std::string& devicePath, const std::string& pipeName)
{
    return WithPipeAddress(devicePath, pipeName, [](const sockaddr* address, socklen_t size) {
        Util::UniqueFd probe(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
        if (!probe.IsValid())
            return errno;
        if (::connect(probe.Get(), address, size) == 0)
            return EPROTOTYPE; // a datagram socket is not a device pipe
        // Other errors, such as ENOENT for a missing file or ECONNREFUSED for a leftover one, come
        // back unchanged.
        return errno == EPROTOTYPE ? 0 : errno;
    });
}

} // namespace

std::string InterfaceClassFolder()
{
    // An empty runtime folder means no interface folder can be named, and an empty path is
    // returned.
    const std::string base = Util::GetRuntimeFolder(false);
    if (base.empty())
        return {};
    return base + kInterfacesFolder + kTelephoneInterfaceClass;
}

std::string CreateInterfaceClassFolder()
{
    const std::string base = Util::GetRuntimeFolder(true);
    if (base.empty())
        return {};
    const std::string folder = InterfaceClassFolder();
    // The parent is made first because mkdir creates one level only; either failure gives an empty
    // result.
    if (!MakeFolder(base + "/device-interfaces") || !MakeFolder(folder))
        return {};
    return folder;
}

std::vector<std::string> ListDevicePaths()
{
    std::vector<std::string> paths;
    const std::string folder = InterfaceClassFolder();
    if (folder.empty())
        return paths;
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr)
        return paths;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat info {};
        // Only real subfolders count: AT_SYMLINK_NOFOLLOW makes a symlink to a folder show up as a
        // link, so it is skipped, and plain files are ignored.
        if (::fstatat(::dirfd(listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode))
            paths.push_back(folder + "/" + name);
    }
    ::closedir(listing);
    // readdir order is arbitrary, so sorting gives callers a stable order.
    std::sort(paths.begin(), paths.end());
    return paths;
}

bool IsDevicePresent(const std::string& devicePath, int* error)
{
    // The write pipe is probed only when the read pipe is alive, so error holds the first
    // failure's errno, or 0.
    int result = ProbePipe(devicePath, kReadPipe);
    if (result == 0)
        result = ProbePipe(devicePath, kWritePipe);
    if (error != nullptr)
        *error = result;
    return result == 0;
}

PipeResult ConnectPipe(const std::string& devicePath, const std::string& pipeName)
{
    PipeResult result;
    Util::UniqueFd fd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd.IsValid()) {
        result.error = errno;
        return result;
    }
    // Non-blocking so that a device that does not accept cannot hold the caller.
    result.error = WithPipeAddress(devicePath, pipeName, [&fd](const sockaddr* address, socklen_t size) {
        return ::connect(fd.Get(), address, size) == 0 ? 0 : errno;
    });
    // On failure the descriptor is not handed out, and result.fd keeps its default.
    if (result.error != 0)
        return result;
    const int flags = ::fcntl(fd.Get(), F_GETFL);
    // After connecting, the descriptor is switched back to blocking, so a later SendFrame waits
    // for room; ReceiveFrame stays non-blocking through MSG_DONTWAIT.
    if (flags < 0 || ::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK) < 0) {
        result.error = errno;
        return result;
    }
    result.fd = std::move(fd);
    return result;
}

PipeResult ListenPipe(const std::string& devicePath, const std::string& pipeName)
{
    PipeResult result;
    const std::string path = devicePath + "/" + pipeName;
    struct stat info {};
    // A socket file left by an earlier listener would make bind fail, so it is removed; lstat
    // keeps this from following a symlink, and files of other types are left for bind to reject.
    if (::lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode))
        ::unlink(path.c_str());
    Util::UniqueFd fd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd.IsValid()) {
        result.error = errno;
        return result;
    }
    result.error = WithPipeAddress(devicePath, pipeName, [&fd](const sockaddr* address, socklen_t size) {
        // bind and listen both run inside the callback because the /proc path is valid only while
        // the folder descriptor is open; the listening socket stays non-blocking.
        return ::bind(fd.Get(), address, size) == 0 && ::listen(fd.Get(), SOMAXCONN) == 0 ? 0 : errno;
    });
    if (result.error == 0)
        result.fd = std::move(fd);
    return result;
}

IoResult ReceiveFrame(int fd, void* buffer, std::size_t length)
{
    ssize_t received;
    do {
        // MSG_DONTWAIT makes this call non-blocking whatever the socket's mode; EINTR is retried.
        received = ::recv(fd, buffer, length, MSG_DONTWAIT);
    } while (received < 0 && errno == EINTR);

    if (received > 0)
        return {IoStatus::Done, static_cast<std::size_t>(received), 0};
    if (received == 0) {
        // Zero bytes is either an empty record or the other side's end.
        pollfd state{fd, POLLIN, 0};
        // A poll that does not wait tells the two apart: POLLHUP means the peer is gone, otherwise
        // it was an empty record.
        if (::poll(&state, 1, 0) > 0 && (state.revents & POLLHUP) != 0)
            return {IoStatus::EndOfFile, 0, 0};
        return {IoStatus::Done, 0, 0};
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK)
        return {IoStatus::WouldBlock, 0, 0};
    return {IoStatus::Failed, 0, errno};
}

IoResult SendFrame(int fd, const void* data, std::size_t length)
{
    ssize_t sent;
    do {
        // MSG_NOSIGNAL gives EPIPE instead of SIGPIPE when the peer has gone; EINTR is retried.
        sent = ::send(fd, data, length, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);

    // A sent count of 0, as for an empty frame, is also reported as Done.
    if (sent >= 0)
        return {IoStatus::Done, static_cast<std::size_t>(sent), 0};
    if (errno == EAGAIN || errno == EWOULDBLOCK)
        return {IoStatus::WouldBlock, 0, 0};
    return {IoStatus::Failed, 0, errno};
}

bool IsHungUp(int fd)
{
    // Hang-up and errors are reported whatever is asked for; asking for nothing keeps queued
    // frames from counting.
    pollfd state{fd, 0, 0};
    int ready;
    do {
        ready = ::poll(&state, 1, 0);
    } while (ready < 0 && errno == EINTR);
    // A failed poll is reported as not hung up.
    return ready > 0 && (state.revents & (POLLHUP | POLLERR)) != 0;
}

// shutdown without close leaves the descriptor valid for the caller to close, while the peer sees
// end of file.
void Hangup(int fd)
{
    ::shutdown(fd, SHUT_RDWR);
}

WaitResult WaitForFrame(int fd, int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    // A fixed deadline lets the loop work out the remaining wait after an interruption, so EINTR
    // does not stretch the total timeout.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Rounding up keeps a fraction of a millisecond from turning into 0: with 100 ms and an
        // interruption at 60.3 ms, the 39.7 ms left become 40.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd state{fd, POLLIN, 0};
        // A negative remainder, or a negative timeoutMs, becomes 0, which polls once without
        // waiting.
        const int ready = ::poll(&state, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
        // Any event counts as ready, including hang-up or error, so the receive that follows
        // decides which it was.
        if (ready > 0)
            return WaitResult::Ready;
        if (ready == 0)
            return WaitResult::TimedOut;
        if (errno != EINTR)
            return WaitResult::Failed;
    }
}

} // namespace DeviceInterface
