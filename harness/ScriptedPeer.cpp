/*
 * Plays a telephone on the device side: Plug makes the device folder and two listening sockets,
 * then a serving thread polls them until Stop writes to an eventfd. Serve accepts connections,
 * keeping only the newest on each pipe, and reads incoming frames. Each frame goes either to a
 * queue that ReadFrame empties or to the responder, whose replies go out over the live PIPE00
 * connection. All connection slots, counts, the queue and plugged_ are shared under mutex_, and
 * every change is signalled on changed_ for the waiting methods.
 */
#include "harness/ScriptedPeer.h"

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <poll.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <system_error>

#include "usb/DeviceInterface.h"

namespace Harness {
namespace {

using Clock = std::chrono::steady_clock;

// Larger than any frame the program sends; a longer record would be cut.
constexpr std::size_t kMaxFrame = 64 * 1024;

int MillisecondsUntil(Clock::time_point deadline)
{
    // Rounds up, so a deadline 0.4 ms away waits 1 ms rather than 0; a deadline already past gives
    // 0, so poll returns at once.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

} // namespace

ScriptedPeer::ScriptedPeer(std::string name) : name_(std::move(name))
{
    Plug();
}

ScriptedPeer::~ScriptedPeer()
{
    Stop(true);
}

bool ScriptedPeer::IsPlugged() const
{
    std::lock_guard lock(mutex_);
    return plugged_;
}

void ScriptedPeer::Plug()
{
    // A running serving thread means it is already plugged, which makes Plug harmless to repeat.
    if (server_.joinable())
        return;
    const std::string folder = DeviceInterface::CreateInterfaceClassFolder();
    if (folder.empty())
        throw std::runtime_error("no interface-class folder");
    devicePath_ = folder + "/" + name_;
    // EEXIST is allowed so that Plug after Die reuses the folder it left behind.
    if (::mkdir(devicePath_.c_str(), 0700) != 0 && errno != EEXIST)
        throw std::system_error(errno, std::generic_category(), devicePath_);

    DeviceInterface::PipeResult toPc = DeviceInterface::ListenPipe(devicePath_, DeviceInterface::kReadPipe);
    DeviceInterface::PipeResult fromPc = DeviceInterface::ListenPipe(devicePath_, DeviceInterface::kWritePipe);
    if (!toPc.fd.IsValid() || !fromPc.fd.IsValid())
        throw std::system_error(toPc.error != 0 ? toPc.error : fromPc.error, std::generic_category(), devicePath_);
    // Stop writes to this counter to wake the serving thread out of its endless poll.
    Util::UniqueFd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!wake.IsValid())
        throw std::system_error(errno, std::generic_category(), "eventfd");

    // The members are set only once every resource exists, so a throw leaves them as they were.
    toPcListener_ = std::move(toPc.fd);
    fromPcListener_ = std::move(fromPc.fd);
    wake_ = std::move(wake);
    {
        std::lock_guard lock(mutex_);
        plugged_ = true;
    }
    // The thread starts last, once plugged_ is set and every descriptor it polls is in place.
    server_ = std::thread(&ScriptedPeer::Serve, this);
}

void ScriptedPeer::Unplug()
{
    Stop(true);
}

void ScriptedPeer::Die()
{
    Stop(false);
}

void ScriptedPeer::Stop(bool removeFolder)
{
    if (server_.joinable()) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wake_.Get(), &one, sizeof one);
        // Joining first ensures the serving thread no longer touches the connections that are
        // cleared below.
        server_.join();
        {
            std::lock_guard lock(mutex_);
            // Hang up first so that a SendFrame still holding a connection returns.
            for (Connection* connection : {&toPc_, &fromPc_}) {
                if (*connection)
                    DeviceInterface::Hangup((*connection)->Get());
                connection->reset();
            }
            plugged_ = false;
        }
        // Waiters in SendFrame and the Wait methods wake up and see plugged_ false or the pipes
        // gone.
        changed_.notify_all();
        toPcListener_.Close();
        fromPcListener_.Close();
        wake_.Close();
    }
    // Die passes false, so the folder and socket files stay behind.
    if (removeFolder && !devicePath_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(devicePath_, ignored);
    }
}

void ScriptedPeer::Serve()
{
    for (;;) {
        // The copies are taken under the lock; each shared_ptr keeps its descriptor open while
        // polling, even if Accept replaces the slot meanwhile.
        Connection toPc;
        Connection fromPc;
        {
            std::lock_guard lock(mutex_);
            toPc = toPc_;
            fromPc = fromPc_;
        }
        pollfd watched[5] = {
            {wake_.Get(), POLLIN, 0},
            {toPcListener_.Get(), POLLIN, 0},
            {fromPcListener_.Get(), POLLIN, 0},
            {toPc ? toPc->Get() : -1, 0, 0}, // only its end matters: nothing comes this way
            {fromPc ? fromPc->Get() : -1, POLLIN, 0},
        };
        if (::poll(watched, 5, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // A wake request ends the thread before any other event is handled.
        if (watched[0].revents != 0)
            return;
        if (watched[1].revents != 0)
            Accept(Pipe::ToPc);
        if (watched[2].revents != 0)
            Accept(Pipe::FromPc);
        if (fromPc && watched[4].revents != 0)
            Receive(fromPc);
        // The program closed its read end; the slot is cleared only if no newer connection has
        // taken it.
        if (toPc && (watched[3].revents & (POLLHUP | POLLERR)) != 0) {
            {
                std::lock_guard lock(mutex_);
                if (toPc_ == toPc)
                    toPc_.reset();
            }
            changed_.notify_all();
        }
    }
}

void ScriptedPeer::Accept(Pipe pipe)
{
    const int listener = pipe == Pipe::ToPc ? toPcListener_.Get() : fromPcListener_.Get();
    for (;;) {
        // Non-blocking accepts drain the whole backlog and stop at the first failure, normally
        // EAGAIN.
        const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        auto connection = std::make_shared<Util::UniqueFd>(fd);
        if (pipe == Pipe::FromPc) {
            // Frames the program wrote before it reconnected still count, in order.
            Connection old;
            {
                std::lock_guard lock(mutex_);
                old = fromPc_;
            }
            // The old connection is drained before it is hung up, so its pending frames are not
            // lost.
            if (old)
                Receive(old);
        }
        {
            std::lock_guard lock(mutex_);
            Connection& slot = pipe == Pipe::ToPc ? toPc_ : fromPc_;
            // Hanging up the previous connection makes the newest one the only live one.
            if (slot)
                DeviceInterface::Hangup(slot->Get());
            slot = std::move(connection);
            ++(pipe == Pipe::ToPc ? toPcCount_ : fromPcCount_);
        }
        changed_.notify_all();
    }
}

void ScriptedPeer::Receive(const Connection& connection)
{
    // Frames longer than kMaxFrame are cut to that size.
    std::string buffer(kMaxFrame, '\0');
    for (;;) {
        const DeviceInterface::IoResult result =
            DeviceInterface::ReceiveFrame(connection->Get(), buffer.data(), buffer.size());
        // WouldBlock means every queued frame has been taken.
        if (result.status == DeviceInterface::IoStatus::WouldBlock)
            return;
        // End of stream or an error drops the connection, but only while it is still the current
        // one.
        if (result.status != DeviceInterface::IoStatus::Done) {
            {
                std::lock_guard lock(mutex_);
                if (fromPc_ == connection)
                    fromPc_.reset();
            }
            changed_.notify_all();
            return;
        }
        Deliver(buffer.substr(0, result.count));
    }
}

void ScriptedPeer::Deliver(std::string frame)
{
    Responder responder;
    {
        std::lock_guard lock(mutex_);
        if (!responder_) {
            frames_.push_back(std::move(frame));
            changed_.notify_all();
            return;
        }
        // The responder is copied and run outside the lock, so it may take its time, and
        // SetResponder may replace it meanwhile.
        responder = responder_;
    }
    for (const std::string& reply : responder(frame)) {
        // The program connects PIPE00 before PIPE01, so its read pipe may still wait in the backlog.
        Accept(Pipe::ToPc);
        Connection toPc;
        {
            std::lock_guard lock(mutex_);
            toPc = toPc_;
        }
        // The first reply that cannot be sent ends the loop; the remaining replies are dropped.
        if (!toPc || Send(toPc, reply, Clock::now() + kDefaultTimeout) != SendResult::Sent)
            return;
    }
}

ScriptedPeer::SendResult ScriptedPeer::Send(const Connection& connection, std::string_view frame,
                                            Clock::time_point deadline)
{
    for (;;) {
        const DeviceInterface::IoResult result =
            DeviceInterface::SendFrame(connection->Get(), frame.data(), frame.size());
        if (result.status == DeviceInterface::IoStatus::Done)
            return SendResult::Sent;
        if (result.status != DeviceInterface::IoStatus::WouldBlock)
            return SendResult::Gone;
        // The program's queue is full: wait for it to read.
        pollfd room{connection->Get(), POLLOUT, 0};
        // Poll returns 0 only on time-out; readiness, an error or an interruption all lead to
        // another send attempt.
        if (::poll(&room, 1, MillisecondsUntil(deadline)) == 0)
            return SendResult::TimedOut;
    }
}

bool ScriptedPeer::SendFrame(std::string_view frame, std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        Connection toPc;
        {
            std::unique_lock lock(mutex_);
            // Waits for a connection or an unplug; returns false on time-out and also when
            // unplugged.
            if (!changed_.wait_until(lock, deadline, [this] { return toPc_ || !plugged_; }) || !plugged_)
                return false;
            toPc = toPc_;
        }
        switch (Send(toPc, frame, deadline)) {
        case SendResult::Sent: return true;
        case SendResult::TimedOut: return false;
        case SendResult::Gone: break;
        }
        // The program dropped this connection (a reset): wait for its next one.
        std::lock_guard lock(mutex_);
        // The dead connection is cleared unless a newer one has already replaced it, and the loop
        // then waits for the next.
        if (toPc_ == toPc)
            toPc_.reset();
    }
}

int ScriptedPeer::Connections(Pipe pipe) const
{
    std::lock_guard lock(mutex_);
    return pipe == Pipe::ToPc ? toPcCount_ : fromPcCount_;
}

bool ScriptedPeer::WaitForConnections(int count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mutex_);
    // The counts alone are not enough: both newest connections must also still be open.
    return changed_.wait_for(lock, timeout,
                             [&] { return toPcCount_ >= count && fromPcCount_ >= count && toPc_ && fromPc_; });
}

bool ScriptedPeer::WaitForDisconnect(std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return !toPc_ && !fromPc_; });
}

std::optional<std::string> ScriptedPeer::ReadFrame(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mutex_);
    // False from wait_for means the time-out passed with the queue still empty.
    if (!changed_.wait_for(lock, timeout, [&] { return !frames_.empty(); }))
        return std::nullopt;
    std::string frame = std::move(frames_.front());
    frames_.pop_front();
    return frame;
}

std::size_t ScriptedPeer::PendingFrames() const
{
    std::lock_guard lock(mutex_);
    return frames_.size();
}

void ScriptedPeer::SetResponder(Responder responder)
{
    std::lock_guard lock(mutex_);
    responder_ = std::move(responder);
}

} // namespace Harness
