#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Ogg files taken apart into packets and put together again, so that tests can make files with
// the headers and packets a damaged or hostile recording would have, with valid page checksums.
namespace OggPackets {

struct Packet {
    std::string bytes;
    std::int64_t granule = 0;
    bool endOfStream = false;
};

// The packets of the file's first logical stream.
std::vector<Packet> Read(const std::string& file);

// One logical stream; each page holds at most `perPage` packets (0: as libogg fills pages).
std::string Write(const std::vector<Packet>& packets, std::uint32_t serial, int perPage = 0);

// Little-endian 32-bit field of a packet, as the Speex header and the comment packet hold them.
void PutLE32(std::string& bytes, std::size_t offset, std::int32_t value);

} // namespace OggPackets
