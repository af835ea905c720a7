#pragma once

#include <array>
#include <cstdint>

// The common CRC-32 (reflected polynomial 0xEDB88320) that closes every USB frame.
namespace Data {

// CRC of `length` bytes; a length of 0 or less gives 0.
std::uint32_t Crc32(int length, const unsigned char* bytes);
// The four bytes of a CRC, most significant first, as they travel.
std::array<unsigned char, 4> Crc32Bytes(std::uint32_t crc);

} // namespace Data
