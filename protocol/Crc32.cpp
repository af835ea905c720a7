#include "protocol/Crc32.h"

namespace Data {

namespace {

constexpr std::uint32_t Polynomial = 0xEDB88320u;

constexpr std::array<std::uint32_t, 256> MakeCrc32Table()
{
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < table.size(); ++i) {
        std::uint32_t entry = i;
        for (int bit = 0; bit < 8; ++bit)
            entry = (entry & 1u) ? (entry >> 1) ^ Polynomial : entry >> 1;
        table[i] = entry;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> Table = MakeCrc32Table();

} // namespace

const std::array<std::uint32_t, 256>& Crc32Table()
{
    return Table;
}

std::uint32_t Crc32(int length, const unsigned char* bytes)
{
    if (length <= 0)
        return 0;
    std::uint32_t crc = 0xFFFFFFFFu;
    for (int i = 0; i < length; ++i)
        crc = Table[(crc ^ bytes[i]) & 0xFFu] ^ (crc >> 8);
    return ~crc;
}

std::array<unsigned char, 4> Crc32Bytes(std::uint32_t crc)
{
    return {static_cast<unsigned char>(crc >> 24), static_cast<unsigned char>(crc >> 16),
            static_cast<unsigned char>(crc >> 8), static_cast<unsigned char>(crc)};
}

} // namespace Data
