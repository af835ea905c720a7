/*
 * Writes and reads the USB frames laid out in the header. Serialize builds a frame from type,
 * follow flag and payload and appends the CRC of everything before it. Parse splits received bytes
 * into those fields plus head and trailer, and Check compares them by CRC. The static helpers read
 * one field of a raw frame without building a packet, and MakeType converts between a type number
 * and its four digits.
 */
#include "protocol/USBPacket.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "protocol/Crc32.h"

namespace Data {

namespace {

constexpr std::size_t FrameMarkerIndex = 5; // where the "E" after the length digits stands
constexpr std::size_t FollowIndex = 10;
constexpr std::size_t CrcLength = 4;
constexpr std::size_t BulkPacketSize = 64;

// Decimal number at the start of `text` as atoi reads it: blanks, a sign, then digits.
int ReadDecimal(std::string_view text)
{
    // For example " 12x" gives 12, "-3" gives -3, and an empty text gives 0.
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int value = 0;
    // Callers pass at most a handful of characters, so the value cannot overflow.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value * 10 + (text[i] - '0');
    return negative ? -value : value;
}

std::string_view Slice(const std::string& text, std::size_t from, std::size_t count)
{
    // substr clips the count, so a text ending early gives a shorter slice instead of throwing.
    if (from >= text.size())
        return {};
    return std::string_view(text).substr(from, count);
}

bool StartsLikeFrame(const std::string& bytes)
{
    // The first 'E' must sit at index 5, so exactly four non-'E' characters lie between 'B' and
    // it.
    return !bytes.empty() && bytes[0] == 'B' && bytes.find('E') == FrameMarkerIndex;
}

std::uint32_t CrcOf(const std::string& bytes)
{
    return Crc32(static_cast<int>(bytes.size()), reinterpret_cast<const unsigned char*>(bytes.data()));
}

} // namespace

std::string USBPacket::Serialize() const
{
    char digits[16];
    // A 37-byte payload gives the length digits "0037".
    std::snprintf(digits, sizeof digits, "%04zu", payload.size());

    std::string frame;
    frame.reserve(HeadLength + payload.size() + CrcLength + 1);
    frame += 'B';
    frame += digits;
    frame += 'E';
    frame.append(reinterpret_cast<const char*>(type), sizeof type);
    frame += follow ? '1' : '0';
    frame += payload;
    // The CRC covers every byte written so far, head and payload alike.
    for (unsigned char byte : Crc32Bytes(CrcOf(frame)))
        frame += static_cast<char>(byte);
    // An 11-byte head, 49-byte payload and 4-byte CRC make 64 bytes, so a blank is added and 65 go
    // out.
    if (frame.size() % BulkPacketSize == 0)
        frame += ' ';
    return frame;
}

std::unique_ptr<USBPacket> USBPacket::Parse(const std::string& bytes)
{
    // Without its type and follow flag a text cannot be a frame.
    if (!StartsLikeFrame(bytes) || bytes.size() < HeadLength)
        return nullptr;

    auto packet = std::make_unique<USBPacket>();
    // Length digits are at 1–4, the type at 6–9, and any follow character other than '0' counts as
    // set.
    packet->length = ReadDecimal(Slice(bytes, 1, 4));
    std::memcpy(packet->type, bytes.data() + 6, sizeof packet->type);
    packet->follow = bytes[FollowIndex] != '0';

    // A negative length (the digits are not checked) carries no payload.
    const std::size_t announced = static_cast<std::size_t>(std::max(packet->length, 0));
    // The payload is cut to the announced length, or shorter when the bytes end early.
    packet->payload = std::string(Slice(bytes, HeadLength, announced));
    // Head and trailer are filled only when the whole payload arrived; otherwise both stay empty
    // and Check returns false. A 20-byte payload makes the head bytes 0–30 and the trailer
    // everything from 31 on.
    if (bytes.size() >= HeadLength + announced) {
        packet->head = bytes.substr(0, HeadLength + announced);
        packet->trailer = bytes.substr(HeadLength + announced);
    }
    return packet;
}

int USBPacket::IsFollow(const std::string& frame)
{
    if (!StartsLikeFrame(frame))
        return 0;
    // A follow character that is not a digit reads as 0.
    return ReadDecimal(Slice(frame, FollowIndex, 1));
}

int USBPacket::GetPackageSize(const std::string& frame)
{
    if (!StartsLikeFrame(frame))
        return 0;
    return ReadDecimal(Slice(frame, 1, 4));
}

int USBPacket::GetCount(const std::string& frame)
{
    if (!StartsLikeFrame(frame))
        return -1;
    return ReadDecimal(Slice(frame, FrameMarkerIndex, 4));
}

const unsigned char* USBPacket::MakeType(unsigned number)
{
    // The buffer has room for snprintf's terminating zero, which is copied too; a number over four
    // digits keeps only its first four, so 12345 gives "1234".
    thread_local unsigned char buffer[5];
    char text[sizeof buffer];
    std::snprintf(text, sizeof text, "%04u", number);
    std::memcpy(buffer, text, sizeof buffer);
    return buffer;
}

int USBPacket::MakeType(const unsigned char* type)
{
    // Exactly four characters are read: "0001" gives 1.
    return ReadDecimal(std::string_view(reinterpret_cast<const char*>(type), 4));
}

bool USBPacket::Check() const
{
    // Only the first four trailer bytes are compared, so a padding blank after the CRC does no
    // harm.
    if (trailer.size() < CrcLength)
        return false;
    const auto expected = Crc32Bytes(CrcOf(head));
    return std::equal(expected.begin(), expected.end(), trailer.begin(),
                      [](unsigned char want, char got) { return want == static_cast<unsigned char>(got); });
}

void USBPacket::SetData(const std::string& newHead, const std::string& newTrailer)
{
    head = newHead;
    trailer = newTrailer;
}

} // namespace Data
