#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace SpeexDecode {

inline constexpr int RiffHeaderSize = 44;

// The decoded samples on their way to the target file. They are written to a fresh file beside
// the target, which only Commit moves over it: a failed or abandoned decode leaves nothing
// under the target's name and an existing file there untouched. A target that is a device or a
// pipe is written directly (`temporary` empty).
class DecodeOutput {
public:
    DecodeOutput(std::string target, std::string temporary, std::FILE* file, bool wav);
    ~DecodeOutput();
    DecodeOutput(const DecodeOutput&) = delete;
    DecodeOutput& operator=(const DecodeOutput&) = delete;

    bool IsWav() const { return wav_; }
    // Bytes of samples written so far.
    std::uint64_t DataBytes() const { return dataBytes_; }
    // Interleaved 16-bit samples, written little-endian; false, after saying why, when the file
    // refuses them.
    bool Write(const std::int16_t* samples, std::size_t count);
    // Puts the final sizes into the WAV header, saying so when the file cannot seek.
    void PatchSizes();
    // Closes the file and moves it over the target; false, after saying why, when a write, the
    // close or the move failed.
    bool Commit();

private:
    bool Fail(int error);
    void Written(bool done);

    std::string target_;
    std::string temporary_;
    std::FILE* file_;
    bool wav_;
    std::uint64_t dataBytes_ = 0;
    int error_ = 0;
};

// Creates the output for `path` and writes the WAV header when the name ends ".wav" or ".WAV";
// null, after saying why, when it cannot be created.
std::unique_ptr<DecodeOutput> OpenDecodeOutput(const char* path, int rate, int channels);

// The 44-byte header with both sizes at their placeholder, 0x7FFFFFFF; false when not written.
bool WriteRiffHeader(std::FILE* file, int rate, int channels);

} // namespace SpeexDecode
