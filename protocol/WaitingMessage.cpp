#include "protocol/WaitingMessage.h"

#include <string>

#include "protocol/DeviceRequest.h"
#include "protocol/USBPacket.h"
#include "usb/UsbPort.h"

namespace Data {
namespace {

// One frame of any size the telephone sends, with room to spare.
constexpr unsigned kFrameBuffer = 2048;
// Tells the telephone that the next frame of its message may come.
const std::string kAcknowledgement = "{";

} // namespace

void DropWaitingMessage(std::chrono::milliseconds look)
{
    char buffer[kFrameBuffer];
    const unsigned count = UsbPort::ReadFromUsb(buffer, kFrameBuffer, static_cast<int>(look.count()));
    if (count == 0)
        return;
    const auto first = USBPacket::Parse(std::string(buffer, count));
    if (!first || !first->follow)
        return;
    // The rest of the message comes as the telephone is acknowledged, frame by frame.
    const DeviceRequest rest(0);
    if (rest.Send(kAcknowledgement))
        rest.Receive();
}

} // namespace Data
