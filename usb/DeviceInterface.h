#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "util/UniqueFd.h"

// The device-interface layer under UsbPort. The interface-class folder holds one sub-folder per
// present device; its path is the device path. Inside it the device listens on two SOCK_SEQPACKET
// sockets, PIPE00 (device to PC) and PIPE01 (PC to device). One record is one bulk transfer: one
// frame per send, one frame per receive. Both the PC side (UsbPort) and device sides (the stand-in,
// test peers) use these functions, so another backend only has to replace this file pair.
namespace DeviceInterface {

inline constexpr const char* kTelephoneInterfaceClass = "{8E120C45-4968-4188-BA19-9A82361C8FA8}";
inline constexpr const char* kReadPipe = "PIPE00";
inline constexpr const char* kWritePipe = "PIPE01";

// `device-interfaces/{8E120C45-…}` under the user's runtime folder (Util::GetRuntimeFolder). Empty
// when that folder cannot be trusted (someone else could plant devices there).
std::string InterfaceClassFolder();
// Creates the interface-class folder (and the private /tmp folder, mode 0700) for a device side.
// Returns its path, empty on failure.
std::string CreateInterfaceClassFolder();

// Paths of the sub-folders of the interface-class folder, sorted; whether alive or not.
std::vector<std::string> ListDevicePaths();
// True when a live socket stands behind both pipes of the device. A folder left by a device that
// died (socket files with nothing bound to them) is not present. The device sees nothing of it.
// On false, `error` (when given) holds the system error code that made it absent.
bool IsDevicePresent(const std::string& devicePath, int* error = nullptr);

struct PipeResult {
    Util::UniqueFd fd;
    int error = 0; // errno of the failure; 0 on success
};
// Connects to a pipe of the device; a blocking socket on success. Never waits for the device to
// accept: a full backlog is a failure (EAGAIN).
PipeResult ConnectPipe(const std::string& devicePath, const std::string& pipeName);
// Device side: binds a non-blocking listening socket to the pipe, replacing a stale socket file.
PipeResult ListenPipe(const std::string& devicePath, const std::string& pipeName);

enum class IoStatus { Done, WouldBlock, EndOfFile, Failed };
struct IoResult {
    IoStatus status = IoStatus::Failed;
    std::size_t count = 0; // bytes moved when Done (an empty record is Done with 0)
    int error = 0; // errno when Failed
};
// Takes one record without waiting; a record longer than `length` is cut to it.
// EndOfFile when the other side has gone and nothing is left to read.
IoResult ReceiveFrame(int fd, void* buffer, std::size_t length);
// Sends one record, waiting as long as the other side's queue is full. Never raises SIGPIPE.
IoResult SendFrame(int fd, const void* data, std::size_t length);

// True when the other side has ended the connection (closed it, or its process ended); never waits.
bool IsHungUp(int fd);

// Ends the connection at once: a receive or send blocked on it in another thread returns, and the
// other side sees the end. The descriptor itself stays open for its owner to close.
void Hangup(int fd);

enum class WaitResult { Ready, TimedOut, Failed };
// Waits until a record (or the end of the connection) can be received.
WaitResult WaitForFrame(int fd, int timeoutMs);

} // namespace DeviceInterface
