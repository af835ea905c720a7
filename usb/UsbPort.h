#pragma once

#include <string>

// The link to the telephone: finds it among the present device interfaces, opens its read pipe
// (PIPE00, telephone to PC) and write pipe (PIPE01, PC to telephone), moves raw frames and logs
// the traffic. State is process-wide. Nothing here throws; failures are false or 0.
namespace UsbPort {

using ResourceCallback = void (*)();
using ProcessDataCallback = void (*)(char*, int);

// Called by DeviceChange, in its thread, after it has opened the telephone.
void SetLoadResource(ResourceCallback callback);
// Called by DeviceChange after the telephone has gone.
void SetClearResource(ResourceCallback callback);

// Opens or closes the link to match whether the telephone is present; returns the open state.
// An open link whose telephone has hung up counts as a removal, also when a telephone is present
// again: that one is opened by the next call.
bool DeviceChange();
// The last result of DeviceChange or Reset, not the health of the pipes.
bool IsOpen();
// How many times DeviceChange has opened a telephone. A new number is a telephone plugged in
// since, another or the same again, that has nothing left of the link before; Reset keeps it.
unsigned Attachments();
// True when the link is open but the telephone has hung up a pipe: it died or lost power and
// left its device behind. Never waits, so it may be asked while the link is idle.
bool IsLinkLost();

// One frame to the telephone; bytes written, 0 when closed or nothing went out. Blocks while the
// telephone does not take it.
unsigned WriteToUsb(const void* data, unsigned length);
// Zeroes `buffer` and reads one frame of at most `length` bytes, waiting up to 3000 ms; bytes
// read, 0 when closed or nothing came.
unsigned ReadFromUsb(void* buffer, unsigned length);
// The same, waiting at most `waitMs` for the frame: a look at what the telephone has waiting.
unsigned ReadFromUsb(void* buffer, unsigned length, int waitMs);

// One line in the traffic log (while it is on), for the layers above that report on the traffic.
void Log(const std::string& tag, const std::string& text);

// Closes and reopens the link without calling a callback; returns the open state.
bool Reset();

// Stores a data callback that nothing calls; returns the previous one.
ProcessDataCallback SetUsbProcessData(ProcessDataCallback callback);
// Stores the flag; when it is false, waits 3100 ms before returning.
void SetUsbThread(bool on);

} // namespace UsbPort
