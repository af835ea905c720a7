/*
 * Helpers for the Speex tests: Voice builds interleaved speech-like samples, and Bytes turns them
 * into 16-bit little-endian bytes. Encode writes those bytes to a temporary raw file beside the
 * output and runs speexenc on it. Speexdec runs the decoder with its enhancer on. Run starts
 * programs on PATH through Harness::Spawn and reaps them with wait4, so each call blocks until the
 * program ends.
 */
#include "harness/SpeexTools.h"

#include <stdexcept>
#include <sys/wait.h>

#include "harness/ChildProcess.h"
#include "harness/Files.h"
#include "standin/Random.h"
#include "standin/Synth.h"

namespace SpeexTools {

Samples Voice(std::uint32_t seed, double seconds, int rate, int channels)
{
    // One generator serves every channel in turn, so the channels get different voices while a
    // seed always gives the same set.
    Standin::Random random(seed);
    std::vector<Samples> voices;
    for (int channel = 0; channel < channels; ++channel)
        voices.push_back(Standin::Synth::Speech(random, seconds, rate));
    Samples interleaved;
    // The first voice sets the length; a shorter channel is padded with 0.
    for (std::size_t i = 0; i < voices.front().size(); ++i) {
        for (const Samples& voice : voices)
            interleaved.push_back(i < voice.size() ? voice[i] : 0);
    }
    return interleaved;
}

std::string Bytes(const Samples& samples)
{
    std::string bytes;
    bytes.reserve(samples.size() * 2);
    for (const std::int16_t sample : samples) {
        // The cast keeps the two's-complement bits: -2 is 0xFFFE and comes out as bytes FE, then
        // FF.
        const auto bits = static_cast<std::uint16_t>(sample);
        bytes.push_back(static_cast<char>(bits & 0xFF));
        bytes.push_back(static_cast<char>(bits >> 8));
    }
    return bytes;
}

int Run(std::vector<std::string> arguments, const std::filesystem::path& log, rusage* usage)
{
    const pid_t pid = Harness::Spawn(std::move(arguments), log, true);
    if (pid < 0)
        return -1;
    int status = 0;
    rusage used{};
    // wait4 also returns the child's resource use, which goes to the caller only when a place for
    // it was given.
    if (wait4(pid, &status, 0, &used) != pid)
        return -1;
    if (usage)
        *usage = used;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void Encode(const Samples& samples, int rate, int channels, const std::vector<std::string>& options,
            const std::filesystem::path& output)
{
    std::filesystem::path raw = output;
    raw += ".pcm";
    Harness::WriteFile(raw, Bytes(samples));
    std::vector<std::string> arguments{"speexenc", "--rate", std::to_string(rate)};
    if (channels == 2)
        arguments.emplace_back("--stereo");
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back(raw.string());
    arguments.push_back(output.string());
    const int status = Run(arguments);
    // The raw file is removed before the status check, so it does not stay behind on failure.
    std::filesystem::remove(raw);
    if (status != 0)
        throw std::runtime_error("speexenc failed on " + output.string() + " (is Debian's package speex installed?)");
}

int Speexdec(const std::filesystem::path& input, const std::filesystem::path& output, rusage* usage)
{
    // The decoder's messages are discarded.
    return Run({"speexdec", "--enh", input.string(), output.string()}, "/dev/null", usage);
}

} // namespace SpeexTools
