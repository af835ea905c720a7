/*
 * Turns an Ogg byte string into packets with libogg and back. Read hands the whole file to one
 * sync state, pulls every page, and decodes only the stream whose serial the first page carries.
 * Write feeds packets to one stream, marking the first as beginning and the last as end of stream,
 * and forces a page after the header, the comments and each perPage packets. PutLE32 patches a
 * header field in place.
 */
#include "tests/records/OggPackets.h"

#include <cstring>
#include <ogg/ogg.h>
#include <stdexcept>

namespace OggPackets {

std::vector<Packet> Read(const std::string& file)
{
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* buffer = ogg_sync_buffer(&sync, static_cast<long>(file.size()));
    std::memcpy(buffer, file.data(), file.size());
    ogg_sync_wrote(&sync, static_cast<long>(file.size()));
    ogg_stream_state stream;
    bool started = false;
    std::vector<Packet> packets;
    ogg_page page;
    while (ogg_sync_pageout(&sync, &page) == 1) {
        // Pages of any other serial are refused by ogg_stream_pagein and skipped below.
        if (!started) {
            ogg_stream_init(&stream, ogg_page_serialno(&page));
            started = true;
        }
        if (ogg_stream_pagein(&stream, &page) != 0)
            continue;
        ogg_packet packet;
        // Any return other than 1, including -1 for a gap in the stream, ends this page's packets.
        while (ogg_stream_packetout(&stream, &packet) == 1)
            packets.push_back(
                {std::string(reinterpret_cast<const char*>(packet.packet), static_cast<std::size_t>(packet.bytes)),
                 packet.granulepos, packet.e_o_s != 0});
    }
    // A file with no page leaves the stream uninitialised, and the result is empty.
    if (started)
        ogg_stream_clear(&stream);
    ogg_sync_clear(&sync);
    return packets;
}

std::string Write(const std::vector<Packet>& packets, std::uint32_t serial, int perPage)
{
    ogg_stream_state stream;
    if (ogg_stream_init(&stream, static_cast<int>(serial)) != 0)
        throw std::runtime_error("ogg_stream_init failed");
    std::string file;
    auto drain = [&](bool flush) {
        ogg_page page;
        // pageout emits a page only once libogg judges it full; flush pushes out whatever is
        // buffered.
        while ((flush ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) != 0) {
            file.append(reinterpret_cast<const char*>(page.header), static_cast<std::size_t>(page.header_len));
            file.append(reinterpret_cast<const char*>(page.body), static_cast<std::size_t>(page.body_len));
        }
    };
    for (std::size_t i = 0; i < packets.size(); ++i) {
        std::string bytes = packets[i].bytes;
        ogg_packet packet{};
        packet.packet = reinterpret_cast<unsigned char*>(bytes.data());
        packet.bytes = static_cast<long>(bytes.size());
        packet.b_o_s = i == 0;
        // The last packet is marked end of stream even when its flag is false.
        packet.e_o_s = packets[i].endOfStream || i + 1 == packets.size();
        packet.granulepos = packets[i].granule;
        packet.packetno = static_cast<ogg_int64_t>(i);
        ogg_stream_packetin(&stream, &packet);
        // The header and the comments each end a page, as every Speex encoder writes them.
        const bool pageFull = i < 2 || (perPage > 0 && (i - 1) % static_cast<std::size_t>(perPage) == 0);
        drain(pageFull);
    }
    drain(true);
    ogg_stream_clear(&stream);
    return file;
}

void PutLE32(std::string& bytes, std::size_t offset, std::int32_t value)
{
    // Unsigned bits let negative values shift; 0x01020304 is written 04 03 02 01. offset + 4 must
    // not exceed bytes.size().
    const auto bits = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        bytes[offset + static_cast<std::size_t>(i)] = static_cast<char>((bits >> (8 * i)) & 0xFF);
}

} // namespace OggPackets
