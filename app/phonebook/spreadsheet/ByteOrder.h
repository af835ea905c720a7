/*
 * Reads little-endian 16-, 32- and 64-bit fields from a byte string at a given offset, and writes
 * them either appended to the end (Put) or over bytes already present (Set). Set never grows the
 * string, so the bytes it writes must already exist.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

// Little-endian fields of the binary formats, read from and appended to byte strings.
namespace Spreadsheet::Bytes {

inline std::uint16_t U16(const std::string& bytes, std::size_t at)
{
    // Low byte first, so the bytes 34 12 give 0x1234. Each char goes through unsigned char so a
    // byte above 0x7F is not sign-extended. The caller keeps at + 1 within bytes.
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      static_cast<unsigned char>(bytes[at + 1]) << 8);
}

inline std::uint32_t U32(const std::string& bytes, std::size_t at)
{
    return static_cast<std::uint32_t>(U16(bytes, at)) | static_cast<std::uint32_t>(U16(bytes, at + 2)) << 16;
}

inline double F64(const std::string& bytes, std::size_t at)
{
    std::uint64_t bits =
        static_cast<std::uint64_t>(U32(bytes, at)) | static_cast<std::uint64_t>(U32(bytes, at + 4)) << 32;
    double value;
    // The eight bytes are gathered as an integer, then copied bit for bit into the double, which
    // reads them as an IEEE 754 value.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

inline void Put8(std::string& out, unsigned value)
{
    out += static_cast<char>(value & 0xFF);
}

inline void Put16(std::string& out, unsigned value)
{
    Put8(out, value);
    Put8(out, value >> 8);
}

inline void Put32(std::string& out, std::uint32_t value)
{
    // Put32(out, 0x12345678) appends the bytes 78 56 34 12.
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

inline void Set16(std::string& out, std::size_t at, unsigned value)
{
    out[at] = static_cast<char>(value & 0xFF);
    out[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

inline void Set32(std::string& out, std::size_t at, std::uint32_t value)
{
    Set16(out, at, value & 0xFFFF);
    Set16(out, at + 2, value >> 16);
}

} // namespace Spreadsheet::Bytes
