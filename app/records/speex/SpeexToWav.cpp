/*
 * Decodes an Ogg Speex file into 16-bit samples, written raw or as WAV. SpeexToWav reads the input
 * in small pieces into libogg's sync state and hands each complete page to SpeexFileDecoder.
 * TakePage feeds pages to one stream state, tracks the Speex stream's serial, and works out from
 * the granule positions how many samples to trim. TakePacket sets up the decoder and output on the
 * first Speex packet, prints the comments on the second, passes over extra headers and decodes the
 * rest. Finish picks the result code from what was seen and written.
 */
#include "app/records/speex/SpeexToWav.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <speex/speex.h>

#include "app/records/speex/DecodeMessages.h"
#include "app/records/speex/DecodeOutput.h"
#include "app/records/speex/DecoderSetup.h"
#include "app/records/speex/SpeexHandles.h"

using namespace SpeexDecode;

namespace {

// Bytes asked of libogg per read; each complete page is handed on before the next read.
constexpr long ReadPiece = 200;
// Decoder output per frame: an ultra-wideband stereo frame (2 × 640 samples) fits.
constexpr int SampleBufferSize = 2000;
// The bit reader's own buffer. Ten frames of the richest mode (ultra-wideband stereo at quality
// 10, speexenc's most) take 1122 bytes.
constexpr int MaxPacketBytes = 2000;
constexpr char SpeexMagic[] = "Speex";
// Five: the terminating null is not compared.
constexpr std::size_t SpeexMagicSize = sizeof SpeexMagic - 1;

// Packet numbers in the Speex stream: the header, the comments, then extra headers and audio.
constexpr std::int64_t HeaderPacket = 0;
// These numbers count only the Speex stream's packets, since packetCount_ grows only for them.
constexpr std::int64_t CommentPacket = 1;

// Samples to cut from a page: at the start (positive) or, on the last page, at the end (negative).
// Taken exactly and clamped far beyond any frame, so hostile granule positions cannot overflow.
std::int64_t SamplesToSkip(const Decoder& decoder, int pagePackets, std::int64_t granule, std::int64_t lastGranule,
                           bool endOfStream)
{
    // Results are clamped to plus or minus 2^40, so the cast back to int64 is exact.
    constexpr __int128 Bound = std::int64_t{1} << 40;
    // Compares the samples the page's packets code, in granule units, with how far the granule
    // advanced. Example: frameSize 320, granuleFrameSize 320, one frame per packet, 5 packets,
    // granule 1500, last granule 0. Coded is 1600, so skip is 320 × 100 / 320 = 100.
    const __int128 coded = __int128{pagePackets} * decoder.granuleFrameSize * decoder.framesPerPacket;
    const __int128 skip =
        __int128{decoder.frameSize} * (coded - (__int128{granule} - lastGranule)) / decoder.granuleFrameSize;
    const auto clamped = static_cast<std::int64_t>(std::clamp(skip, -Bound, Bound));
    // On the last page the sign is flipped, so a surplus arrives as a negative skip that
    // DecodeAudio takes off the end.
    return endOfStream ? -clamped : clamped;
}

int InputFailed(const char* path, int error)
{
    std::fprintf(stderr, Message::FileFailed, path, std::strerror(error));
    return SpeexToWavFailed;
}

// Holds everything that must persist across pages: one Ogg stream state, the bit reader, the
// decoder, the output, and the packet and granule counters.
class SpeexFileDecoder {
public:
    explicit SpeexFileDecoder(const char* outputPath) : outputPath_(outputPath) {}

    // False when decoding must stop with a failure; the reason is written.
    bool TakePage(ogg_page& page);
    int Finish();

private:
    bool TakePacket(const ogg_packet& packet);
    bool DecodeAudio(const ogg_packet& packet);

    const char* outputPath_;
    OggStream stream_;
    BitReader bits_;
    std::unique_ptr<Decoder> decoder_;
    std::unique_ptr<DecodeOutput> output_;
    // Set by the first packet that begins with the Speex magic; until then every packet is
    // dropped.
    std::optional<long> speexSerial_;
    std::int64_t packetCount_ = 0;
    int lookahead_ = 0;
    bool endOfStream_ = false;
    // A page of the Speex stream carried the end-of-stream mark: the recording is whole.
    bool streamEnded_ = false;
    std::int64_t lastGranule_ = 0;
    std::int64_t skip_ = 0;
    int pagePackets_ = 0;
    int packetInPage_ = 0;
    std::array<std::int16_t, SampleBufferSize> samples_{};
};

bool SpeexFileDecoder::TakePage(ogg_page& page)
{
    // One stream state is reused; a page with another serial resets it to that serial.
    if (!stream_.Started())
        stream_.Start(ogg_page_serialno(&page));
    if (ogg_page_serialno(&page) != stream_.get()->serialno)
        ogg_stream_reset_serialno(stream_.get(), ogg_page_serialno(&page));
    ogg_stream_pagein(stream_.get(), &page);

    const std::int64_t granule = ogg_page_granulepos(&page);
    pagePackets_ = ogg_page_packets(&page);
    // No trim is computed before the header has set up the decoder, or when the granule is zero or
    // negative.
    skip_ = granule > 0 && decoder_ && decoder_->frameSize
        ? SamplesToSkip(*decoder_, pagePackets_, granule, lastGranule_, ogg_page_eos(&page))
        : 0;
    lastGranule_ = granule;
    packetInPage_ = 0;

    ogg_packet packet;
    // Once a packet carried the end-of-stream flag, no further packets are taken.
    while (!endOfStream_ && ogg_stream_packetout(stream_.get(), &packet) == 1) {
        if (packet.bytes >= static_cast<long>(SpeexMagicSize) &&
            std::memcmp(packet.packet, SpeexMagic, SpeexMagicSize) == 0)
            speexSerial_ = stream_.get()->serialno;
        // Another stream's packet: dropped, and the rest wait for the next page.
        if (speexSerial_ != stream_.get()->serialno)
            break;
        // A failure here ends the decode. The packet count only grows for packets that were taken.
        if (!TakePacket(packet))
            return false;
        ++packetCount_;
    }
    // Only the Speex stream's own end mark counts as the recording being whole.
    if (ogg_page_eos(&page) && speexSerial_ == ogg_page_serialno(&page))
        streamEnded_ = true;
    return true;
}

bool SpeexFileDecoder::TakePacket(const ogg_packet& packet)
{
    const auto bytes = static_cast<std::size_t>(packet.bytes);
    if (packetCount_ == HeaderPacket) {
        decoder_ = SetUpSpeexDecoder(packet.packet, bytes);
        if (!decoder_)
            return false;
        // The lookahead is added to the start trim in DecodeAudio.
        speex_decoder_ctl(decoder_->state.get(), SPEEX_GET_LOOKAHEAD, &lookahead_);
        // A header claiming zero frames per packet is decoded as one.
        if (decoder_->framesPerPacket == 0)
            decoder_->framesPerPacket = 1;
        output_ = OpenDecodeOutput(outputPath_, decoder_->rate, decoder_->channels);
        return output_ != nullptr;
    }
    if (packetCount_ == CommentPacket) {
        ShowStreamComments(packet.packet, bytes);
        return true;
    }
    // Packets after the comments, up to the header's extra-header count, are passed over.
    if (packetCount_ <= CommentPacket + decoder_->extraHeaders)
        return true;
    return DecodeAudio(packet);
}

bool SpeexFileDecoder::DecodeAudio(const ogg_packet& packet)
{
    ++packetInPage_;
    if (packet.e_o_s)
        endOfStream_ = true;
    // Larger packets are refused outright rather than cut.
    if (packet.bytes > MaxPacketBytes) {
        std::fprintf(stderr, Message::PacketTooLarge, packet.bytes, MaxPacketBytes);
        return false;
    }
    SpeexBits* bits = bits_.get();
    speex_bits_read_from(bits, reinterpret_cast<const char*>(packet.packet), static_cast<int>(packet.bytes));

    const Decoder& decoder = *decoder_;
    const std::int64_t frameSize = decoder.frameSize;
    for (int frame = 0; frame < decoder.framesPerPacket; ++frame) {
        const int result = speex_decode_int(decoder.state.get(), bits, samples_.data());
        // -1 ends this packet's frames, and -2 reports a corrupt stream. Either way only this
        // packet stops, and the next packet is still decoded.
        if (result == -1)
            break;
        if (result == -2) {
            std::fputs(Message::DecodingError, stderr);
            break;
        }
        if (speex_bits_remaining(bits) < 0) {
            std::fputs(Message::DecodingOverflow, stderr);
            break;
        }
        // Expands the mono frame in place into interleaved pairs, which is why the buffer holds
        // two frames.
        if (decoder.channels == 2)
            speex_decode_stereo_int(samples_.data(), decoder.frameSize, &decoder_->stereo);

        std::int64_t count = frameSize;
        std::int64_t first = 0;
        // The first frame of a page's first audio packet drops the skip and the lookahead from its
        // front. Example: frameSize 320, skip 100, lookahead 40: 180 samples are written, starting
        // at sample 140.
        if (packetInPage_ == 1 && frame == 0 && skip_ > 0) {
            count = frameSize - skip_ - lookahead_;
            first = skip_ + lookahead_;
        }
        // On an end page's last packet, the kept length is the lookahead plus the frames still to
        // come, minus the surplus, held between zero and a full frame.
        if (packetInPage_ == pagePackets_ && skip_ < 0)
            count = std::clamp<std::int64_t>(lookahead_ + (decoder.framesPerPacket - frame) * frameSize + skip_, 0,
                                             frameSize);
        // count and first are in samples per channel, so both are scaled by the channel count to
        // index the interleaved buffer.
        if (count > 0 &&
            !output_->Write(samples_.data() + first * decoder.channels,
                            static_cast<std::size_t>(count) * decoder.channels))
            return false;
    }
    return true;
}

int SpeexFileDecoder::Finish()
{
    // With no header, nothing was opened and the target is untouched; Convert reads that as
    // NoSpeexStream.
    if (!decoder_) {
        std::fputs(Message::NotSpeex, stderr);
        return SpeexToWavDone;
    }
    // The output is not committed, so its destructor removes the temporary file and any existing
    // target stays as it was.
    if (output_->DataBytes() == 0) {
        std::fputs(Message::NoAudio, stderr);
        return SpeexToWavNoAudio;
    }
    if (output_->IsWav())
        output_->PatchSizes();
    // A failed seek in PatchSizes only prints a message, but a failed write there makes Commit
    // refuse.
    if (!output_->Commit())
        return SpeexToWavFailed;
    // A recording that stops before its last page lost its end (a download or a copy broke off):
    // what decoded is kept, and said to be incomplete.
    if (!streamEnded_) {
        std::fputs(Message::CutShort, stderr);
        // Reached only after the partial output has been committed under the target's name.
        return SpeexToWavCutShort;
    }
    return SpeexToWavDone;
}

} // namespace

int SpeexToWav(const char* outputPath, const char* inputPath)
{
    const InputFile input(std::fopen(inputPath, "rb"));
    if (!input)
        return InputFailed(inputPath, errno);
    OggSync sync;
    SpeexFileDecoder decoder(outputPath);
    for (;;) {
        // Fails only when libogg cannot provide the buffer, which is reported as ENOMEM.
        char* buffer = ogg_sync_buffer(sync.get(), ReadPiece);
        if (!buffer)
            return InputFailed(inputPath, ENOMEM);
        const std::size_t got = std::fread(buffer, 1, ReadPiece, input.get());
        // A read error stops at once; the uncommitted output is removed when decoder goes out of
        // scope.
        if (std::ferror(input.get()))
            return InputFailed(inputPath, errno);
        ogg_sync_wrote(sync.get(), static_cast<long>(got));
        ogg_page page;
        // Every complete page is drained before the next read.
        while (ogg_sync_pageout(sync.get(), &page) == 1) {
            if (!decoder.TakePage(page))
                return SpeexToWavFailed;
        }
        // The last piece is still handed to libogg and paged out before end of file ends the loop.
        if (std::feof(input.get()))
            break;
    }
    return decoder.Finish();
}
