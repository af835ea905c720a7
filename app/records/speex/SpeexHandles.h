#pragma once

#include <cstdio>
#include <memory>
#include <ogg/ogg.h>
#include <speex/speex_bits.h>

// Owners of the decoder's libogg and libspeex states and its input file, so that every return
// path releases them.
namespace SpeexDecode {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using InputFile = std::unique_ptr<std::FILE, FileCloser>;

class OggSync {
public:
    OggSync() { ogg_sync_init(&state_); }
    ~OggSync() { ogg_sync_clear(&state_); }
    OggSync(const OggSync&) = delete;
    OggSync& operator=(const OggSync&) = delete;

    ogg_sync_state* get() { return &state_; }

private:
    ogg_sync_state state_{};
};

// Initialised on the first page, with that page's serial number.
class OggStream {
public:
    OggStream() = default;
    ~OggStream()
    {
        if (started_)
            ogg_stream_clear(&state_);
    }
    OggStream(const OggStream&) = delete;
    OggStream& operator=(const OggStream&) = delete;

    bool Started() const { return started_; }
    // Without memory the state stays unstarted, and libogg refuses pages on it.
    void Start(int serial) { started_ = ogg_stream_init(&state_, serial) == 0; }
    ogg_stream_state* get() { return &state_; }

private:
    ogg_stream_state state_{};
    bool started_ = false;
};

class BitReader {
public:
    BitReader() { speex_bits_init(&bits_); }
    ~BitReader() { speex_bits_destroy(&bits_); }
    BitReader(const BitReader&) = delete;
    BitReader& operator=(const BitReader&) = delete;

    SpeexBits* get() { return &bits_; }

private:
    SpeexBits bits_{};
};

} // namespace SpeexDecode
