#include "standin/DeviceEndpoint.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <poll.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "usb/DeviceInterface.h"

namespace fs = std::filesystem;

namespace Standin {
namespace {

using Clock = std::chrono::steady_clock;
using Util::UniqueFd;

// Frames are at most 1963 bytes; anything longer is not one of ours and is cut.
constexpr std::size_t RecordBuffer = 65536;

// Rounds up, so 0.3 ms left becomes a 1 ms poll rather than a zero-timeout spin. Clamped to 0 once
// the deadline has passed.
int Remaining(Clock::time_point deadline)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::max<long long>(left, 0));
}

} // namespace

DeviceEndpoint::DeviceEndpoint(const std::string& name)
{
    // Rejects names that would make a hidden folder or reach outside the interface-class folder.
    if (name.empty() || name.front() == '.' || name.find('/') != std::string::npos)
        throw std::runtime_error("invalid device name: " + name);
    const std::string folder = DeviceInterface::CreateInterfaceClassFolder();
    if (folder.empty())
        throw std::runtime_error("cannot create the device-interface folder");
    path_ = folder + "/" + name;
    if (DeviceInterface::IsDevicePresent(path_))
        throw std::runtime_error("a device is already present at " + path_);

    // The sockets are made in a hidden folder that is then renamed into place, so the device
    // appears whole in one step.
    const std::string staging = folder + "/." + name + "." + std::to_string(::getpid());
    std::error_code error;
    fs::remove_all(staging, error);
    if (!fs::create_directory(staging, error))
        throw std::runtime_error("cannot create " + staging + ": " + error.message());
    DeviceInterface::PipeResult read = DeviceInterface::ListenPipe(staging, DeviceInterface::kReadPipe);
    DeviceInterface::PipeResult write = DeviceInterface::ListenPipe(staging, DeviceInterface::kWritePipe);
    if (read.error == 0 && write.error == 0) {
        // Clears whatever is at the device path so the rename can put the staging folder there.
        fs::remove_all(path_, error); // left by a device that died
        fs::rename(staging, path_, error);
    }
    // If both listeners were made, error can only come from the rename, which is reported as
    // "rename failed".
    if (read.error != 0 || write.error != 0 || error) {
        const int code = read.error != 0 ? read.error : write.error;
        fs::remove_all(staging, error);
        throw std::runtime_error("cannot make the device at " + path_ + ": " +
                                 (code != 0 ? std::strerror(code) : "rename failed"));
    }
    readListener_ = std::move(read.fd);
    writeListener_ = std::move(write.fd);
    // Nothing ever reads this counter, so after the first Wake it stays readable and every later
    // poll sees it.
    wake_ = UniqueFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!wake_.IsValid()) {
        fs::remove_all(path_, error);
        throw std::runtime_error("eventfd failed");
    }
}

DeviceEndpoint::~DeviceEndpoint()
{
    // Listeners first, so that nobody can connect while the folder goes.
    readListener_.Close();
    writeListener_.Close();
    // Shutdown makes the PC's end see the connection close before the descriptors are released.
    for (UniqueFd& fd : readers_)
        ::shutdown(fd.Get(), SHUT_RDWR);
    for (UniqueFd& fd : writers_)
        ::shutdown(fd.Get(), SHUT_RDWR);
    readers_.clear();
    writers_.clear();
    std::error_code error;
    fs::remove(fs::path(path_) / DeviceInterface::kReadPipe, error);
    fs::remove(fs::path(path_) / DeviceInterface::kWritePipe, error);
    fs::remove_all(path_, error);
}

void DeviceEndpoint::Wake()
{
    const std::uint64_t one = 1;
    // The result is ignored; once the counter is nonzero, a failed write still leaves it readable.
    [[maybe_unused]] const ssize_t written = ::write(wake_.Get(), &one, sizeof one);
}

bool DeviceEndpoint::IsWoken() const
{
    pollfd state{wake_.Get(), POLLIN, 0};
    return ::poll(&state, 1, 0) > 0;
}

void DeviceEndpoint::HangUpReaders()
{
    // Accepts queued connections first so they are shut down too, rather than being left behind
    // when the listener closes.
    AcceptPending();
    readListener_.Close();
    for (UniqueFd& fd : readers_)
        ::shutdown(fd.Get(), SHUT_RDWR);
    readers_.clear();
}

void DeviceEndpoint::AcceptPending()
{
    // Each listener is drained until accept fails. Only write-pipe connections add to
    // connections_, the count Connections reports.
    for (auto [listener, connections] : {std::pair{&readListener_, &readers_}, std::pair{&writeListener_, &writers_}}) {
        for (;;) {
            const int fd = ::accept4(listener->Get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd < 0)
                break;
            connections->emplace_back(fd);
            if (connections == &writers_)
                ++connections_;
        }
    }
}

void DeviceEndpoint::DropClosedReaders()
{
    // The PC never writes on its read pipe: anything readable there is its end of the connection.
    char buffer[256];
    // Any frame read here is discarded. Only end-of-file or failure removes a reader; WouldBlock
    // or data keeps it.
    for (auto it = readers_.begin(); it != readers_.end();) {
        const DeviceInterface::IoResult result = DeviceInterface::ReceiveFrame(it->Get(), buffer, sizeof buffer);
        if (result.status == DeviceInterface::IoStatus::EndOfFile || result.status == DeviceInterface::IoStatus::Failed)
            it = readers_.erase(it);
        else
            ++it;
    }
}

DeviceEndpoint::Wait DeviceEndpoint::Receive(std::string& record, std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    std::vector<char> buffer(RecordBuffer);
    for (;;) {
        // The poll set is rebuilt on every turn because writers_ changes. Slots 0 to 2 are the
        // wake fd and the two listeners, and writer i sits at slot 3 + i.
        std::vector<pollfd> states;
        states.push_back({wake_.Get(), POLLIN, 0});
        states.push_back({readListener_.Get(), POLLIN, 0});
        states.push_back({writeListener_.Get(), POLLIN, 0});
        for (const UniqueFd& fd : writers_)
            states.push_back({fd.Get(), POLLIN, 0});
        const int ready = ::poll(states.data(), states.size(), Remaining(deadline));
        // EINTR falls through and the loop polls again with the time still left.
        if (ready < 0 && errno != EINTR)
            return Wait::TimedOut;
        if (states[0].revents != 0)
            return Wait::Woken;
        if (ready == 0 && Clock::now() >= deadline)
            return Wait::TimedOut;
        // Taken before AcceptPending appends new writers, because those new writers have no slot
        // in states.
        const std::size_t writerCount = writers_.size();
        AcceptPending();
        DropClosedReaders();
        // Returns on the first complete frame; other ready writers are read on a later call, since
        // poll reports them again.
        for (std::size_t i = 0; i < writerCount; ++i) {
            if (states[3 + i].revents == 0)
                continue;
            const DeviceInterface::IoResult result =
                DeviceInterface::ReceiveFrame(writers_[i].Get(), buffer.data(), buffer.size());
            if (result.status == DeviceInterface::IoStatus::Done) {
                record.assign(buffer.data(), result.count);
                return Wait::Record;
            }
            if (result.status != DeviceInterface::IoStatus::WouldBlock) {
                writers_.erase(writers_.begin() + static_cast<std::ptrdiff_t>(i));
                break; // indexes moved; poll again
            }
        }
    }
}

// While there is no reader, it polls the read listener at most 50 ms at a time. A failed send
// drops the front reader and retries with the next-oldest. WouldBlock waits for the front reader
// to become writable. Every wait gives up on Wake or at the deadline.
bool DeviceEndpoint::Send(const std::string& record, std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        AcceptPending();
        DropClosedReaders();
        if (readers_.empty()) {
            // The PC may be between closing and reopening its pipes.
            pollfd states[2] = {{wake_.Get(), POLLIN, 0}, {readListener_.Get(), POLLIN, 0}};
            if (::poll(states, 2, std::min(Remaining(deadline), 50)) < 0 && errno != EINTR)
                return false;
            if (states[0].revents != 0 || Clock::now() >= deadline)
                return false;
            continue;
        }
        const DeviceInterface::IoResult result =
            DeviceInterface::SendFrame(readers_.front().Get(), record.data(), record.size());
        if (result.status == DeviceInterface::IoStatus::Done)
            return true;
        if (result.status != DeviceInterface::IoStatus::WouldBlock) {
            readers_.pop_front();
            continue;
        }
        pollfd states[2] = {{wake_.Get(), POLLIN, 0}, {readers_.front().Get(), POLLOUT, 0}};
        if (::poll(states, 2, Remaining(deadline)) < 0 && errno != EINTR)
            return false;
        if (states[0].revents != 0 || Clock::now() >= deadline)
            return false;
    }
}

} // namespace Standin
