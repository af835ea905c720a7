#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "protocol/USBPacket.h"

using Data::USBPacket;

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

// Any bytes a telephone might send: parsing never fails badly, and what it keeps is consistent.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    USBPacket::IsFollow(bytes);
    USBPacket::GetPackageSize(bytes);
    USBPacket::GetCount(bytes);

    if (const auto packet = USBPacket::Parse(bytes)) {
        Require(bytes.size() >= USBPacket::HeadLength && bytes[0] == 'B');
        Require(packet->payload.size() <= static_cast<std::size_t>(packet->length < 0 ? 0 : packet->length));
        Require(bytes.compare(USBPacket::HeadLength, packet->payload.size(), packet->payload) == 0);
        if (!packet->head.empty())
            Require(packet->head + packet->trailer == bytes);
        packet->Check();
    }

    // The same bytes as a payload survive a trip through a frame.
    if (size <= USBPacket::MaxPayloadLength) {
        USBPacket out;
        out.payload = bytes;
        out.follow = size % 2 == 1;
        const auto back = USBPacket::Parse(out.Serialize());
        Require(back && back->payload == bytes && back->follow == out.follow && back->Check());
    }
    return 0;
}
