#pragma once

#include <cstdint>

#include "standin/PhoneStore.h"

namespace Standin {

// Size of a sample telephone. The defaults make a realistic one; tests may ask for less.
struct SampleOptions {
    std::uint32_t seed = 1;
    int cards = 300;
    int directoryEntries = 180;
    int calls = 60;
    int localRecordings = 4;
    int ringtones = 4;
    int pictures = 4;
    // Longest recording in seconds; recordings are sound files of that order.
    int maxRecordingSeconds = 12;
};

// A whole telephone made from the seed: the same options give the same bytes.
PhoneContent MakeSample(const SampleOptions& options);

} // namespace Standin
