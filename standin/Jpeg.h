#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "standin/Random.h"

namespace Standin {

// An RGB picture, three bytes a pixel, rows top to bottom.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
};

// A background picture for the telephone: sky gradient, hills, a sun and a few clouds.
Picture DrawBackground(Random& random, int width, int height);
// The picture as JPEG file bytes (baseline, the given quality 1..100).
std::string EncodeJpeg(const Picture& picture, int quality);

} // namespace Standin
