#pragma once

#include <cstddef>
#include <memory>
#include <speex/speex_stereo.h>

namespace SpeexDecode {

// Bounds on what a header may claim. speexenc puts at most ten frames in a packet and writes no
// extra headers; the bounds leave ample room beyond that and refuse what only a damaged or hostile
// header claims.
inline constexpr int MaxFramesPerPacket = 64;
inline constexpr int MaxExtraHeaders = 64;

struct DecoderStateDeleter {
    void operator()(void* state) const;
};

// A libspeex decoder made from a stream's header packet, and what the header says of the stream.
// It stays where it was made: the decoder's stereo handler points at `stereo`.
struct Decoder {
    Decoder() = default;
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    std::unique_ptr<void, DecoderStateDeleter> state;
    SpeexStereoState stereo = SPEEX_STEREO_STATE_INIT;
    int frameSize = 0;
    int granuleFrameSize = 0;
    int rate = 0;
    int framesPerPacket = 0;
    int channels = 1;
    int extraHeaders = 0;
};

// Null when the header is unusable, after writing why.
std::unique_ptr<Decoder> SetUpSpeexDecoder(const unsigned char* packet, std::size_t bytes);

// Writes the comment packet's vendor text and comments to standard error, one a line.
void ShowStreamComments(const unsigned char* packet, std::size_t bytes);

} // namespace SpeexDecode
