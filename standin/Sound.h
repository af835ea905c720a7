#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Sound files through libsndfile, kept in memory.
namespace Standin::Sound {

enum class Format { Wav, Mp3 };

// Whether this libsndfile can write the format (MP3 needs a build with an MPEG encoder).
bool CanWrite(Format format);
// Mono 16-bit samples as file bytes; empty when the format cannot be written.
std::string Encode(const std::vector<std::int16_t>& samples, int rate, Format format);
// Length in whole seconds of a sound file's bytes; nothing when libsndfile cannot read them.
std::optional<int> DurationSeconds(const std::string& bytes);

} // namespace Standin::Sound
