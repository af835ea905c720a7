#pragma once

#include <cstdint>
#include <vector>

#include "standin/Random.h"

// Sound made from nothing for the sample telephone: voices for recordings, tunes for ringtones.
namespace Standin::Synth {

using Samples = std::vector<std::int16_t>;

// Mono speech-like sound: syllables of a formant-filtered glottal buzz with tone contours,
// consonant hiss and pauses between words.
Samples Speech(Random& random, double seconds, int rate);
// Mono tone sound: a call-progress pattern of two mixed sine tones switched on and off.
Samples Tones(Random& random, double seconds, int rate);
// Mono tune: notes of a pentatonic scale with a few harmonics and a plucked envelope.
Samples Melody(Random& random, double seconds, int rate);

} // namespace Standin::Synth
