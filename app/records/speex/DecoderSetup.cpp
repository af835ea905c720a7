/*
 * Builds a libspeex decoder from a stream's header packet and prints the comment packet's texts.
 * SetUpSpeexDecoder parses the header with libspeex and refuses a header with an unknown mode or
 * version, a mismatched bitstream, or out-of-range counts. It then creates the decoder state,
 * reads the frame size, sets the sampling rate and, for stereo, installs the in-band stereo
 * handler that points into the Decoder. ShowStreamComments walks the length-prefixed vendor text
 * and comment list, checking each length against the bytes left before printing it.
 */
#include "app/records/speex/DecoderSetup.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <speex/speex.h>
#include <speex/speex_callbacks.h>
#include <speex/speex_header.h>

#include "app/records/speex/DecodeMessages.h"

namespace SpeexDecode {
namespace {

struct HeaderDeleter {
    // libspeex allocates the parsed header, so the unique_ptr below frees it on every return path.
    void operator()(SpeexHeader* header) const { speex_header_free(header); }
};

// The comment packet's numbers: 32-bit little-endian, signed.
std::int32_t ReadLE32(const unsigned char* bytes)
{
    // Built byte by byte, so the result does not depend on host byte order. Bytes 01 00 00 00 give
    // 1, and FF FF FF FF gives -1 after the cast.
    const std::uint32_t value = std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
        std::uint32_t{bytes[3]} << 24;
    return static_cast<std::int32_t>(value);
}

// Where a length field at `at` says its text ends, or nothing when the packet cannot hold it.
bool TextEnd(const unsigned char* packet, std::size_t bytes, std::size_t at, std::size_t& end)
{
    // Callers only pass at no greater than bytes, so the subtraction cannot wrap. Fewer than four
    // bytes left leave no room for the length field.
    if (bytes - at < 4)
        return false;
    const std::int32_t length = ReadLE32(packet + at);
    // The length is checked against the bytes after the field, so at + 4 + length cannot pass the
    // end. Example: with bytes 12 and at 0, length 8 gives end 12, while length 9 is refused.
    if (length < 0 || static_cast<std::size_t>(length) > bytes - at - 4)
        return false;
    end = at + 4 + static_cast<std::size_t>(length);
    return true;
}

void ShowText(const unsigned char* text, std::size_t length)
{
    std::fwrite(text, 1, length, stderr);
    std::fputc('\n', stderr);
}

} // namespace

void DecoderStateDeleter::operator()(void* state) const
{
    speex_decoder_destroy(state);
}

std::unique_ptr<Decoder> SetUpSpeexDecoder(const unsigned char* packet, std::size_t bytes)
{
    // libspeex takes an int size, so a larger count is capped rather than turned negative.
    const int size = static_cast<int>(std::min<std::size_t>(bytes, INT_MAX));
    const std::unique_ptr<SpeexHeader, HeaderDeleter> header(
        speex_packet_to_header(reinterpret_cast<char*>(const_cast<unsigned char*>(packet)), size));
    if (!header) {
        std::fputs(Message::CannotReadHeader, stderr);
        return nullptr;
    }
    // Checked before the lookup, so the mode is only fetched for a number from 0 to SPEEX_NB_MODES
    // - 1.
    if (header->mode < 0 || header->mode >= SPEEX_NB_MODES) {
        std::fprintf(stderr, Message::UnknownMode, header->mode);
        return nullptr;
    }
    const SpeexMode* mode = speex_lib_get_mode(header->mode);
    if (header->speex_version_id > 1) {
        std::fprintf(stderr, Message::UnknownVersion, header->speex_version_id);
        return nullptr;
    }
    // The header's bitstream version must equal the library mode's exactly. Each direction of
    // mismatch gets its own message.
    if (mode->bitstream_version < header->mode_bitstream_version) {
        std::fputs(Message::NewerBitstream, stderr);
        return nullptr;
    }
    if (mode->bitstream_version > header->mode_bitstream_version) {
        std::fputs(Message::OlderBitstream, stderr);
        return nullptr;
    }
    // Zero passes here; TakePacket later decodes it as one frame per packet.
    if (header->frames_per_packet < 0 || header->frames_per_packet > MaxFramesPerPacket) {
        std::fprintf(stderr, Message::BadFramesPerPacket, header->frames_per_packet, MaxFramesPerPacket);
        return nullptr;
    }
    if (header->extra_headers < 0 || header->extra_headers > MaxExtraHeaders) {
        std::fprintf(stderr, Message::BadExtraHeaders, header->extra_headers, MaxExtraHeaders);
        return nullptr;
    }

    auto decoder = std::make_unique<Decoder>();
    decoder->state.reset(speex_decoder_init(mode));
    if (!decoder->state) {
        std::fputs(Message::DecoderInitFailed, stderr);
        return nullptr;
    }
    void* state = decoder->state.get();
    int enhance = 1;
    speex_decoder_ctl(state, SPEEX_SET_ENH, &enhance);
    speex_decoder_ctl(state, SPEEX_GET_FRAME_SIZE, &decoder->frameSize);
    // Starts equal to the frame size and is the divisor in SamplesToSkip.
    decoder->granuleFrameSize = decoder->frameSize;
    decoder->rate = header->rate;
    speex_decoder_ctl(state, SPEEX_SET_SAMPLING_RATE, &decoder->rate);
    decoder->framesPerPacket = header->frames_per_packet;

    // Anything but mono is decoded as stereo, so no claim of more channels reaches the buffers.
    decoder->channels = header->nb_channels == 1 ? 1 : 2;
    // The handler gets the address of decoder->stereo, which is why a Decoder is heap-allocated
    // and cannot be copied.
    if (decoder->channels == 2) {
        SpeexCallback callback{};
        callback.callback_id = SPEEX_INBAND_STEREO;
        callback.func = speex_std_stereo_request_handler;
        callback.data = &decoder->stereo;
        speex_decoder_ctl(state, SPEEX_SET_HANDLER, &callback);
    }

    std::fprintf(stderr, Message::Decoding, decoder->rate, mode->modeName);
    std::fputs(decoder->channels == 1 ? Message::Mono : Message::Stereo, stderr);
    std::fputs(header->vbr ? Message::Vbr : Message::NoVbr, stderr);
    decoder->extraHeaders = header->extra_headers;
    return decoder;
}

void ShowStreamComments(const unsigned char* packet, std::size_t bytes)
{
    std::size_t vendorEnd = 0;
    // Eight bytes is the least that can hold a vendor length and a comment count.
    if (bytes < 8 || !TextEnd(packet, bytes, 0, vendorEnd)) {
        std::fputs(Message::BadComments, stderr);
        return;
    }
    // The vendor text starts after its four-byte length field.
    ShowText(packet + 4, vendorEnd - 4);
    if (bytes - vendorEnd < 4) {
        std::fputs(Message::BadComments, stderr);
        return;
    }
    // A negative count skips the loop. A huge count stops at the first length that does not fit
    // the packet.
    const std::int32_t count = ReadLE32(packet + vendorEnd);
    std::size_t at = vendorEnd + 4;
    for (std::int32_t i = 0; i < count; ++i) {
        std::size_t end = 0;
        if (!TextEnd(packet, bytes, at, end)) {
            std::fputs(Message::BadComments, stderr);
            return;
        }
        ShowText(packet + at + 4, end - at - 4);
        at = end;
    }
}

} // namespace SpeexDecode
