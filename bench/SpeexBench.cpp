// Decoding a 10-minute telephone recording (mono 8000 Hz Ogg Speex, as the stand-in records):
// SpeexToWav against Debian's speexdec in the same run, both writing a WAV file, rounds taken in
// turn. Prints the best wall-clock and CPU times of each (the least disturbed by other work on
// the machine), their ratios and whether the files are identical; asserts nothing.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "app/records/speex/SpeexToWav.h"
#include "harness/Files.h"
#include "harness/SpeexTools.h"
#include "harness/TempEnvironment.h"
#include "standin/OggSpeex.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int Rate = 8000;
constexpr double Seconds = 600;
constexpr int Rounds = 9;
constexpr int TelephoneQuality = 4;

// Converts a timeval to seconds by dividing its microseconds by 1e6; for example, 2 s and 250000
// µs give 2.25.
double SecondsOf(const timeval& time)
{
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

// Returns the CPU time this whole process has used so far, in seconds, counting all its threads.
// RunOurs takes the difference around one in-process decode.
double ProcessCpu()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Each round adds one entry to both wall and cpu. The Best functions dereference min_element, so
// they need at least one round. Rounds that failed still add their times.
struct Figures {
    std::vector<double> wall;
    std::vector<double> cpu;
    int failures = 0;

    double BestWall() const { return *std::min_element(wall.begin(), wall.end()); }
    double BestCpu() const { return *std::min_element(cpu.begin(), cpu.end()); }
};

// The decoder's own diagnostics would only clutter the figures.
class QuietStderr {
public:
    // Keeps a duplicate of descriptor 2 so that the destructor can restore it. While the object
    // lives, stderr is pointed at /dev/null.
    QuietStderr() : saved_(dup(2))
    {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        close(null);
    }
    ~QuietStderr()
    {
        dup2(saved_, 2);
        close(saved_);
    }
    // Copying is forbidden so that saved_ is restored and closed only once.
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_;
};

void RunSpeexdec(const fs::path& input, const fs::path& output, Figures& figures)
{
    rusage used{};
    const auto start = Clock::now();
    // speexdec runs as a separate tool, so its CPU time comes from the rusage this call fills in,
    // user plus system. Wall time is measured around the call.
    figures.failures += SpeexTools::Speexdec(input, output, &used) != 0;
    figures.wall.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    figures.cpu.push_back(SecondsOf(used.ru_utime) + SecondsOf(used.ru_stime));
}

void RunOurs(const fs::path& input, const fs::path& output, Figures& figures)
{
    // Lives for the whole function, so stderr is muted only during this decode and comes back
    // before the next speexdec round.
    const QuietStderr quiet;
    const double cpu = ProcessCpu();
    const auto start = Clock::now();
    // Output comes first, then input. Any result other than SpeexToWavDone counts as a failure.
    figures.failures += SpeexToWav(output.c_str(), input.c_str()) != SpeexToWavDone;
    figures.wall.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    figures.cpu.push_back(ProcessCpu() - cpu);
}

} // namespace

int main()
{
    const Harness::TempEnvironment environment;
    const fs::path& folder = environment.Root();
    const fs::path input = folder / "recording.spx";
    const fs::path theirs = folder / "speexdec.wav";
    const fs::path ours = folder / "ours.wav";

    const auto samples = SpeexTools::Voice(2015, Seconds, Rate, 1);
    Harness::WriteFile(input, Standin::EncodeOggSpeex(samples, 0x5EED, TelephoneQuality));
    std::printf("input: %.0f s of mono %d Hz speech, %ju bytes of Ogg Speex\n", Seconds, Rate,
                static_cast<std::uintmax_t>(fs::file_size(input)));

    Figures speexdec;
    Figures own;
    // The tools alternate within each round, so both see much the same load on the machine over
    // the run.
    for (int round = 0; round < Rounds; ++round) {
        RunSpeexdec(input, theirs, speexdec);
        RunOurs(input, ours, own);
    }
    // Each round overwrites the same files, so only the last round's outputs are compared.
    const std::string expected = Harness::ReadFile(theirs);
    const std::string got = Harness::ReadFile(ours);
    // Skips the first 44 bytes, the canonical WAV header, so differing headers cannot hide
    // identical samples. A file shorter than that never counts as identical.
    const bool samePcm = expected.size() >= 44 && got.size() >= 44 && expected.substr(44) == got.substr(44);

    std::printf("best of %d    wall       CPU\n", Rounds);
    std::printf("speexdec:     %.3f s    %.3f s\n", speexdec.BestWall(), speexdec.BestCpu());
    std::printf("SpeexToWav:   %.3f s    %.3f s\n", own.BestWall(), own.BestCpu());
    std::printf("ratio:        %.3f      %.3f   (SpeexToWav / speexdec, goal <= 1.0)\n",
                own.BestWall() / speexdec.BestWall(), own.BestCpu() / speexdec.BestCpu());
    std::printf("PCM identical: %s (%zu bytes of samples); whole WAV identical: %s; failed runs: %d\n",
                samePcm ? "yes" : "NO", got.size() >= 44 ? got.size() - 44 : 0, expected == got ? "yes" : "no",
                speexdec.failures + own.failures);
    // Returns 0 even when runs failed or the outputs differ.
    return 0;
}
