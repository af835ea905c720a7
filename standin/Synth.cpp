/*
 * Makes mono 16-bit sound from a caller's Random in three kinds: speech-like babble, switched
 * pairs of sine tones, and a plucked pentatonic tune. Each public function builds a
 * double-precision signal of exactly seconds × rate samples, then Normalise scales it so its peak
 * lands at a chosen fraction of full scale. Speech calls AddSyllable repeatedly. Each syllable
 * joins an optional filtered-noise onset to a sawtooth passed through three Resonators. Envelope
 * ramps every burst up from and back down towards zero so that sound never starts or stops with a
 * jump.
 */
#include "standin/Synth.h"

#include <algorithm>
#include <cmath>

namespace Standin::Synth {
namespace {

constexpr double Pi = 3.14159265358979323846;

// Two-pole resonator: one formant of the vocal tract.
class Resonator {
public:
    // Two-pole coefficients: c sets the pole radius from the bandwidth, b places the poles at the
    // frequency, and a = 1 - b - c gives unit gain at zero frequency. Example: at rate 8000 with
    // bandwidth 80, 2π·80/8000 ≈ 0.0628, so c ≈ -exp(-0.0628) ≈ -0.939.
    Resonator(double frequency, double bandwidth, int rate)
    {
        const double t = 1.0 / rate;
        c_ = -std::exp(-2.0 * Pi * bandwidth * t);
        b_ = 2.0 * std::exp(-Pi * bandwidth * t) * std::cos(2.0 * Pi * frequency * t);
        a_ = 1.0 - b_ - c_;
    }
    // Computes y[n] = a·x[n] + b·y[n-1] + c·y[n-2]. Each call advances one sample, so one
    // Resonator must be fed one continuous signal in order.
    double operator()(double x)
    {
        const double y = a_ * x + b_ * y1_ + c_ * y2_;
        y2_ = y1_;
        y1_ = y;
        return y;
    }

private:
    // y1_ and y2_ hold the last two outputs; starting them at zero makes every new Resonator ring
    // up from silence.
    double a_ = 0, b_ = 0, c_ = 0, y1_ = 0, y2_ = 0;
};

struct Vowel {
    double f1, f2, f3;
};

// Formants of a, i, u, e, o.
constexpr Vowel Vowels[] = {
    {730, 1090, 2440}, {270, 2290, 3010}, {300, 870, 2240}, {530, 1840, 2480}, {570, 840, 2410}};

// Scales so the largest absolute value maps to level × 32767, then rounds. Example: level 0.7 and
// peak 2.0 turn the peak into ±22937. An empty or all-zero signal gets scale 0 and comes back as
// zeros, with no division by zero.
Samples Normalise(const std::vector<double>& signal, double level)
{
    double peak = 0;
    for (double v : signal)
        peak = std::max(peak, std::fabs(v));
    Samples out(signal.size());
    const double scale = peak > 0 ? level * 32767.0 / peak : 0;
    for (std::size_t i = 0; i < signal.size(); ++i)
        out[i] = static_cast<std::int16_t>(std::lround(signal[i] * scale));
    return out;
}

// Rises over `attack` samples, holds, and falls over `release` samples.
double Envelope(std::size_t i, std::size_t length, std::size_t attack, std::size_t release)
{
    // An attack of 0 never takes this branch, so it never divides by zero.
    if (i < attack)
        return static_cast<double>(i) / attack;
    // Covers the last `release` samples. Example: with length 100 and release 50, i = 60 gives
    // 40/50 = 0.8. When attack and release overlap in a short burst, the attack branch wins.
    if (i + release > length)
        return static_cast<double>(length - i) / release;
    return 1.0;
}

// Appends to `out` without clearing it: one random vowel, an optional hiss, then the voiced part.
void AddSyllable(std::vector<double>& out, Random& random, int rate, double baseF0)
{
    const Vowel& vowel = Vowels[random.Below(5)];
    // Onset consonant: a short hiss through a high resonance.
    if (random.Chance(0.7)) {
        // Example: at 8000 Hz with Unit() = 0.5, the hiss lasts 0.055 s = 440 samples, with a
        // 110-sample rise and a 220-sample fall.
        const std::size_t length = static_cast<std::size_t>(rate * (0.03 + 0.05 * random.Unit()));
        Resonator hiss(2500 + 1000 * random.Unit(), 600, rate);
        for (std::size_t i = 0; i < length; ++i)
            out.push_back(0.25 * hiss(random.Unit() * 2 - 1) * Envelope(i, length, length / 4, length / 2));
    }
    // Example: Unit() = 0.5 gives 0.2 s, which is 1600 samples at 8000 Hz, with an attack of 266
    // and a release of 533 after integer division.
    const std::size_t length = static_cast<std::size_t>(rate * (0.12 + 0.16 * random.Unit()));
    // One of four tone contours: level, rising, dipping, falling.
    const int tone = random.Below(4);
    // Fresh resonators per syllable mean no ringing carries over from the previous one.
    Resonator r1(vowel.f1, 80, rate), r2(vowel.f2, 100, rate), r3(vowel.f3, 140, rate);
    double phase = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const double x = static_cast<double>(i) / length;
        double f0 = baseF0;
        // Over x from 0 to 1, case 1 rises from 0.85 to 1.2 × baseF0, case 2 dips to 0.7 at x =
        // 0.5 and returns to 1, and case 3 falls from 1.25 to 0.8.
        switch (tone) {
        case 1: f0 *= 0.85 + 0.35 * x; break;
        case 2: f0 *= 1.0 - 0.6 * x * (1 - x) * 2; break;
        case 3: f0 *= 1.25 - 0.45 * x; break;
        default: break;
        }
        // Accumulating phase keeps the wave continuous while f0 glides. Example: 200 Hz at 8000 Hz
        // advances 0.025 per sample, so one cycle takes 40 samples.
        phase += f0 / rate;
        // A falling sawtooth stands in for the glottal pulse; its harmonics feed the formants.
        const double source = 1.0 - 2.0 * (phase - std::floor(phase)) + 0.02 * (random.Unit() - 0.5);
        // Higher formants get less weight: 1, 0.6 and 0.3.
        const double v = r1(source) + 0.6 * r2(source) + 0.3 * r3(source);
        out.push_back(v * Envelope(i, length, length / 6, length / 3));
    }
}

} // namespace

Samples Speech(Random& random, double seconds, int rate)
{
    const std::size_t total = static_cast<std::size_t>(seconds * rate);
    std::vector<double> out;
    // The extra second of capacity is slack for the last syllable and pause running past `total`
    // before resize trims them.
    out.reserve(total + rate);
    // One speaker per recording: a voice between low and high.
    const double voice = 95 + 120 * random.Unit();
    while (out.size() < total) {
        const int syllables = random.Between(2, 7);
        for (int s = 0; s < syllables && out.size() < total; ++s) {
            // Pitch falls slowly through a phrase.
            AddSyllable(out, random, rate, voice * (1.1 - 0.2 * s / syllables));
            out.insert(out.end(), static_cast<std::size_t>(rate * 0.02 * random.Unit()), 0.0);
        }
        out.insert(out.end(), static_cast<std::size_t>(rate * (0.15 + 0.5 * random.Unit())), 0.0);
    }
    // Cuts the overshoot so exactly `total` samples remain. With total 0 the loop never runs and
    // the result is empty.
    out.resize(total);
    // A little line noise keeps the silences from being digital zero.
    for (double& v : out)
        v += 0.004 * (random.Unit() - 0.5);
    return Normalise(out, 0.7);
}

Samples Tones(Random& random, double seconds, int rate)
{
    const std::size_t total = static_cast<std::size_t>(seconds * rate);
    struct Pair {
        double low, high;
    };
    // Pairs of the telephone keypad's row and column tones.
    static const Pair Pairs[] = {{697, 1209}, {770, 1336}, {852, 1477}, {941, 1336}, {450, 450}};
    const Pair pair = Pairs[random.Below(5)];
    const double on = 0.2 + 0.8 * random.Unit();
    const double off = 0.2 + 3.0 * random.Unit();
    std::vector<double> out(total, 0.0);
    // Example: on 0.5 s and off 1.0 s at 8000 Hz give period 12000 and onLength 4000; samples
    // 4000–11999 of each period stay zero.
    const std::size_t period = static_cast<std::size_t>((on + off) * rate);
    const std::size_t onLength = static_cast<std::size_t>(on * rate);
    for (std::size_t i = 0; i < total; ++i) {
        const std::size_t inPeriod = i % period;
        if (inPeriod >= onLength)
            continue;
        // Time counts from the start of the whole signal, not of the burst, so the sines keep
        // continuous phase across bursts.
        const double t = static_cast<double>(i) / rate;
        out[i] = (std::sin(2 * Pi * pair.low * t) + std::sin(2 * Pi * pair.high * t)) *
            Envelope(inPeriod, onLength, rate / 200, rate / 200);
    }
    return Normalise(out, 0.5);
}

Samples Melody(Random& random, double seconds, int rate)
{
    const std::size_t total = static_cast<std::size_t>(seconds * rate);
    // Major pentatonic steps in semitones over two octaves.
    static const int Steps[] = {0, 2, 4, 7, 9, 12, 14, 16, 19, 21};
    // Example: Below(12) = 3 gives 220 × 2^0.25 ≈ 261.6 Hz.
    const double root = 220.0 * std::pow(2.0, random.Below(12) / 12.0);
    const double beat = 0.15 + 0.15 * random.Unit();
    std::vector<double> out;
    out.reserve(total + rate);
    int step = random.Below(5);
    while (out.size() < total) {
        // The clamp keeps the random walk inside the ten entries of Steps, whatever Between
        // returns.
        step = std::clamp(step + random.Between(-2, 2), 0, 9);
        const double frequency = root * std::pow(2.0, Steps[step] / 12.0);
        const std::size_t length = static_cast<std::size_t>(rate * beat * random.Between(1, 3));
        for (std::size_t i = 0; i < length; ++i) {
            const double t = static_cast<double>(i) / rate;
            // At the end of a three-beat note, t = 3·beat, the decay has fallen to e^-4 ≈ 0.018.
            const double decay = std::exp(-4.0 * t / (beat * 3));
            const double v = std::sin(2 * Pi * frequency * t) + 0.4 * std::sin(4 * Pi * frequency * t) +
                0.2 * std::sin(6 * Pi * frequency * t);
            // At 8000 Hz the rise is 16 samples and the fall 80, so each note ends near zero
            // before the next begins.
            out.push_back(v * decay * Envelope(i, length, rate / 500, rate / 100));
        }
    }
    // Trims the last note to the requested length.
    out.resize(total);
    return Normalise(out, 0.8);
}

} // namespace Standin::Synth
