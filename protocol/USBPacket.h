#pragma once

#include <memory>
#include <string>

namespace Data {

class DeviceRequest;

// One USB frame: "B", four length digits, "E", four type characters, the follow flag, the payload,
// the CRC-32 of all that (most significant byte first) and a blank when the frame would otherwise
// fill a whole number of 64-byte bulk packets.
struct USBPacket {
    // Longest payload of one frame; longer messages and files are cut into several frames.
    static constexpr unsigned MaxPayloadLength = 1948;
    // Bytes before the payload: "B", length digits, "E", type, follow flag.
    static constexpr unsigned HeadLength = 11;

    int length = 0; // payload length as read from a received frame
    unsigned char type[4] = {'0', '0', '0', '0'}; // "0000" JSON message, "0001" file upload
    std::string payload;
    bool follow = false;
    std::string head; // received frame: bytes from offset 0 to the end of the payload
    std::string trailer; // received frame: every byte after the payload

    USBPacket() = default;
    // A one-frame packet carrying the request's whole JSON text.
    explicit USBPacket(const DeviceRequest* request);

    // The frame's bytes; the length digits come from `payload`, not from `length`.
    std::string Serialize() const;
    // The frame in `bytes`, or null when they do not start like a frame. The CRC is not compared.
    static std::unique_ptr<USBPacket> Parse(const std::string& bytes);

    // Follow flag of a raw frame read as a decimal digit; 0 for a text that is not a frame.
    static int IsFollow(const std::string& frame);
    // Length digits of a raw frame; 0 for a text that is not a frame.
    static int GetPackageSize(const std::string& frame);
    // The four characters after the length digits read as a number (always 0 for a real frame,
    // which has "E" there); -1 for a text that is not a frame.
    static int GetCount(const std::string& frame);

    // Four zero-padded digits in a per-thread buffer that the thread's next call overwrites.
    static const unsigned char* MakeType(unsigned number);
    static int MakeType(const unsigned char* type);

    // True when the trailer starts with the CRC-32 of the head.
    bool Check() const;
    void SetData(const std::string& head, const std::string& trailer);
};

} // namespace Data
