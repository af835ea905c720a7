/*
 * Turns mono 16-bit samples into the bytes of an Ogg Speex file in one pass. EncodeOggSpeex sets
 * up a narrowband Speex encoder, then feeds an OggStream three kinds of packet in order: the Speex
 * header, a comment packet, and one packet per encoded frame. OggStream numbers the packets and
 * appends each finished page to the output string. Bits and EncoderDeleter free the library state
 * on every exit, including the throws.
 */
#include "standin/OggSpeex.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <ogg/ogg.h>
#include <speex/speex.h>
#include <speex/speex_header.h>
#include <stdexcept>

namespace Standin {
namespace {

constexpr int SampleRate = 8000;

// Owns one ogg_stream_state for its whole life; copying is deleted because two copies would clear
// the same state twice.
class OggStream {
public:
    explicit OggStream(std::uint32_t serial)
    {
        if (ogg_stream_init(&state_, static_cast<int>(serial)) != 0)
            throw std::runtime_error("ogg_stream_init failed");
    }
    ~OggStream() { ogg_stream_clear(&state_); }
    OggStream(const OggStream&) = delete;
    OggStream& operator=(const OggStream&) = delete;

    // Packets get consecutive packetno values from 0, in the order Add is called.
    void Add(unsigned char* bytes, long size, ogg_int64_t granule, bool first, bool last)
    {
        ogg_packet packet{};
        packet.packet = bytes;
        packet.bytes = size;
        packet.b_o_s = first ? 1 : 0;
        packet.e_o_s = last ? 1 : 0;
        packet.granulepos = granule;
        packet.packetno = packetNumber_++;
        ogg_stream_packetin(&state_, &packet);
    }
    // Pages that are full; with `flush` also the last partial page.
    void Drain(std::string& out, bool flush)
    {
        ogg_page page;
        // Without flush, ogg_stream_pageout hands out only pages libogg considers full, so some
        // packets stay buffered for a later call. With flush, the stream is emptied.
        while ((flush ? ogg_stream_flush(&state_, &page) : ogg_stream_pageout(&state_, &page)) != 0) {
            out.append(reinterpret_cast<const char*>(page.header), static_cast<std::size_t>(page.header_len));
            out.append(reinterpret_cast<const char*>(page.body), static_cast<std::size_t>(page.body_len));
        }
    }

private:
    ogg_stream_state state_{};
    ogg_int64_t packetNumber_ = 0;
};

struct EncoderDeleter {
    void operator()(void* state) const { speex_encoder_destroy(state); }
};

class Bits {
public:
    Bits() { speex_bits_init(&bits_); }
    ~Bits() { speex_bits_destroy(&bits_); }
    Bits(const Bits&) = delete;
    Bits& operator=(const Bits&) = delete;
    SpeexBits* get() { return &bits_; }

private:
    SpeexBits bits_{};
};

// Writes the value as four bytes, lowest first: 5 becomes 05 00 00 00.
void AppendLE32(std::string& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

} // namespace

std::string EncodeOggSpeex(const std::vector<std::int16_t>& samples, std::uint32_t serial, int quality)
{
    const SpeexMode* mode = speex_lib_get_mode(SPEEX_MODEID_NB);
    std::unique_ptr<void, EncoderDeleter> encoder(speex_encoder_init(mode));
    if (!encoder)
        throw std::runtime_error("speex_encoder_init failed");
    // The rate is always SampleRate, so the caller must supply samples at that rate.
    int rate = SampleRate;
    speex_encoder_ctl(encoder.get(), SPEEX_SET_QUALITY, &quality);
    speex_encoder_ctl(encoder.get(), SPEEX_SET_SAMPLING_RATE, &rate);
    int frameSize = 0;
    int lookahead = 0;
    // Frame size and lookahead are read after quality and rate are set, because the loop below
    // sizes every frame and granule from them.
    speex_encoder_ctl(encoder.get(), SPEEX_GET_FRAME_SIZE, &frameSize);
    speex_encoder_ctl(encoder.get(), SPEEX_GET_LOOKAHEAD, &lookahead);

    OggStream stream(serial);
    std::string out;

    SpeexHeader header{};
    speex_init_header(&header, SampleRate, 1, mode);
    // One frame per packet and constant bit rate match the loop below, which writes exactly one
    // frame into each packet.
    header.frames_per_packet = 1;
    header.vbr = 0;
    header.nb_channels = 1;
    int headerSize = 0;
    std::unique_ptr<char, void (*)(void*)> headerPacket(speex_header_to_packet(&header, &headerSize),
                                                        speex_header_free);
    stream.Add(reinterpret_cast<unsigned char*>(headerPacket.get()), headerSize, 0, true, false);
    // Flushing straight after the first packet puts the header on a page of its own before any
    // other packet is added.
    stream.Drain(out, true);

    const std::string vendor = "kestrine-phone";
    // The comment packet holds the vendor length, the vendor text and a user-comment count of
    // zero, with lengths little-endian as in the Vorbis comment layout. Like the header, it has
    // granule 0 and is flushed onto its own page.
    std::string comments;
    AppendLE32(comments, static_cast<std::uint32_t>(vendor.size()));
    comments += vendor;
    AppendLE32(comments, 0);
    stream.Add(reinterpret_cast<unsigned char*>(comments.data()), static_cast<long>(comments.size()), 0, false, false);
    stream.Drain(out, true);

    // Enough frames that the decoder's delay does not cut off the end of the sound.
    const ogg_int64_t total = static_cast<ogg_int64_t>(samples.size());
    // Worked example with frameSize 160 and lookahead 40: 1000 samples give (1000+40+159)/160 = 7
    // frames, or 1120 samples encoded, which covers the 1000 plus the delay. Empty input still
    // yields one silent frame.
    const ogg_int64_t frames = std::max<ogg_int64_t>(1, (total + lookahead + frameSize - 1) / frameSize);
    Bits bits;
    std::vector<spx_int16_t> frame(static_cast<std::size_t>(frameSize));
    std::vector<char> packet(static_cast<std::size_t>(frameSize) * 2 + 64);
    for (ogg_int64_t id = 0; id < frames; ++id) {
        const std::size_t begin = static_cast<std::size_t>(id * frameSize);
        // Each frame is zeroed first, so the tail of the last partial frame, and any frame past
        // the samples, is silence.
        std::fill(frame.begin(), frame.end(), 0);
        if (begin < samples.size())
            std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(begin),
                        std::min<std::size_t>(frame.size(), samples.size() - begin), frame.begin());
        // Resetting per frame makes each packet hold exactly one frame followed by a terminator.
        speex_bits_reset(bits.get());
        speex_encode_int(encoder.get(), frame.data(), bits.get());
        speex_bits_insert_terminator(bits.get());
        const int size = speex_bits_write(bits.get(), packet.data(), static_cast<int>(packet.size()));
        const bool last = id + 1 == frames;
        // With the numbers above, frame 0 gets granule 160-40 = 120 and the last frame gets
        // min(1000, 1080) = 1000. The granule therefore never exceeds the real sample count, and
        // the max below keeps it from going negative.
        const ogg_int64_t granule = std::min(total, (id + 1) * frameSize - lookahead);
        stream.Add(reinterpret_cast<unsigned char*>(packet.data()), size, std::max<ogg_int64_t>(granule, 0), false,
                   last);
        // Only the last packet forces out a partial page, marked end-of-stream by the flag given
        // to Add.
        stream.Drain(out, last);
    }
    return out;
}

} // namespace Standin
