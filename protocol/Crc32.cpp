#include "protocol/Crc32.h"

#include <zlib.h>

namespace Data {

std::uint32_t Crc32(int length, const unsigned char* bytes)
{
    if (length <= 0)
        return 0;
    // zlib's CRC-32 is this one, computed several bytes at a time.
    return static_cast<std::uint32_t>(::crc32(::crc32(0L, Z_NULL, 0), bytes, static_cast<uInt>(length)));
}

std::array<unsigned char, 4> Crc32Bytes(std::uint32_t crc)
{
    return {static_cast<unsigned char>(crc >> 24), static_cast<unsigned char>(crc >> 16),
            static_cast<unsigned char>(crc >> 8), static_cast<unsigned char>(crc)};
}

} // namespace Data
