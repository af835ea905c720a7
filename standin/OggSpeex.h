#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Standin {

// Encodes mono 16-bit samples at 8000 Hz as an Ogg Speex file (narrowband, one frame per packet),
// the form in which the telephone keeps its recordings. `serial` names the Ogg stream.
std::string EncodeOggSpeex(const std::vector<std::int16_t>& samples, std::uint32_t serial, int quality = 5);

} // namespace Standin
