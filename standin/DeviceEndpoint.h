#pragma once

#include <chrono>
#include <deque>
#include <string>

#include "util/UniqueFd.h"

namespace Standin {

// The telephone as the device-interface layer shows it: a device folder in the interface-class
// folder with the two pipe sockets listening. It exists from construction to destruction; the
// destructor leaves nothing that reads as present. Reset and reconnection by the PC are just new
// connections: every connection is accepted, the PC's frames are read from any of them, and
// answers go to the oldest read-pipe connection that is still open.
class DeviceEndpoint {
public:
    enum class Wait { Record, TimedOut, Woken };

    // Throws std::runtime_error when the folder cannot be made or a live device has the name.
    explicit DeviceEndpoint(const std::string& name);
    ~DeviceEndpoint();
    DeviceEndpoint(const DeviceEndpoint&) = delete;
    DeviceEndpoint& operator=(const DeviceEndpoint&) = delete;

    // The device path: the device folder.
    const std::string& Path() const { return path_; }

    // Waits for the next record (frame) from the PC.
    Wait Receive(std::string& record, std::chrono::milliseconds timeout);
    // One record to the PC's read pipe; false when no PC is connected or it takes nothing in time.
    bool Send(const std::string& record, std::chrono::milliseconds timeout);
    // Ends every connection of the PC's read pipe and takes no new one, as a device that died, so
    // it no longer reads as present; what the PC writes on a connection it keeps is still taken.
    void HangUpReaders();
    // How many connections the PC has made to its write pipe: a new one is a new conversation.
    std::size_t Connections() const { return connections_; }
    // From any thread: every wait returns Woken from now on.
    void Wake();
    bool IsWoken() const;

private:
    void AcceptPending();
    void DropClosedReaders();

    std::string path_;
    Util::UniqueFd readListener_; // PIPE00: telephone to PC
    Util::UniqueFd writeListener_; // PIPE01: PC to telephone
    Util::UniqueFd wake_;
    std::deque<Util::UniqueFd> readers_; // oldest first
    std::deque<Util::UniqueFd> writers_;
    std::size_t connections_ = 0;
};

} // namespace Standin
