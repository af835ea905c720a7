#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <vector>

// Sound, files and Debian's speexenc and speexdec for the decoder's tests and its benchmark.
namespace SpeexTools {

using Samples = std::vector<std::int16_t>;

// Speech-like sound, channels interleaved (each channel its own voice); the same for the same seed.
Samples Voice(std::uint32_t seed, double seconds, int rate, int channels);

// 16-bit little-endian samples, as raw files and WAV data hold them.
std::string Bytes(const Samples& samples);

// Runs a program found on PATH with standard output and error going to `log`; its exit status,
// or -1 when it could not run or did not exit. `usage`, when given, receives what it used.
int Run(std::vector<std::string> arguments, const std::filesystem::path& log = "/dev/null", rusage* usage = nullptr);

// speexenc on raw samples at `rate` with `options` (a mode such as "-w", "--vbr", "--nframes").
void Encode(const Samples& samples, int rate, int channels, const std::vector<std::string>& options,
            const std::filesystem::path& output);

// speexdec into `output` (".wav" gets a header, any other name bare samples), its perceptual
// enhancer named on, as SpeexToWav always decodes.
int Speexdec(const std::filesystem::path& input, const std::filesystem::path& output, rusage* usage = nullptr);

} // namespace SpeexTools
