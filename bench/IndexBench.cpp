// Memory and time of reading a call-record index "thjl.dat" as the call-record page reads it:
// a valid index of about 50 MB, and a 2 MB file holding an array of a million numbers, which
// is no index at all. Each runs in a child process of its own so that its peak memory is its
// own. Prints, asserts nothing.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "app/records/calls/CallRecordFiles.h"
#include "bench/BenchFigures.h"
#include "harness/Files.h"
#include "harness/TempEnvironment.h"
#include "util/StringOp.h"

namespace {

namespace fs = std::filesystem;
using Bench::Clock;
using Bench::SecondsSince;
using Bench::StatusKilobytes;

constexpr double kMegabyte = 1024.0 * 1024.0;
constexpr double kIndexMegabytes = 50.0;
constexpr int kNumbers = 1000000;

// Records as the copies store them: a call with one recording under the working folder.
std::string ValidIndex(const fs::path& folder, double megabytes)
{
    json::Array index;
    std::size_t bytes = 0;
    for (int i = 0; bytes < megabytes * kMegabyte; ++i) {
        CallRecordInfo record;
        record.name = i % 3 == 0 ? L"" : L"联系人" + std::to_wstring(i % 500);
        record.tel = L"139" + std::to_wstring(10000000 + i % 90000000);
        record.type = std::array{0, 1, 4}[static_cast<std::size_t>(i % 3)];
        record.datetime = L"2015-03-" + std::to_wstring(10 + i % 18) + L" 12:" + std::to_wstring(10 + i % 50) + L":00";
        record.duration = i % 900;
        record.IsRc = 1;
        record.rcCount = 1;
        record.chanel = 1;
        record.indexRecord = i + 1;
        record.rcPath = Util::Text::StringOp::FromUTF8(folder.string()) + L"/2015-03/2015-03-" +
            std::to_wstring(10 + i % 18) + L"_12-" + std::to_wstring(10 + i % 50) + L"-00_" + record.tel + L"-in.mp3";
        // About what the writer makes of one record.
        bytes += 200 + record.rcPath.size();
        index.push_back(CallRecordToJson(record));
    }
    return CallRecords::IndexText(index);
}

std::string Numbers(int count)
{
    std::string text = "[";
    for (int i = 0; i < count; ++i)
        text += std::to_string(i % 10) + (i + 1 < count ? "," : "]");
    return text;
}

// Runs `work` in a child process, so that what it takes and gives back stays out of this one.
void InChild(const std::function<void()>& work)
{
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        work();
        std::fflush(stdout);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
}

// The shortest of a few runs: the machine may be busy with other work.
double BestSeconds(const std::function<void()>& work)
{
    constexpr int kRuns = 3;
    double best = 0;
    for (int run = 0; run < kRuns; ++run) {
        const auto start = Clock::now();
        work();
        const double seconds = SecondsSince(start);
        best = run == 0 ? seconds : std::min(best, seconds);
    }
    return best;
}

// Prints the memory that loading `file` took on top of what the process held, at its peak and
// once loaded, and the times of loading it and of saving it again.
void Measure(const char* what, const fs::path& file)
{
    InChild([&] {
        // The peak starts again from here.
        std::ofstream("/proc/self/clear_refs") << "5";
        const long before = StatusKilobytes("VmRSS");
        const std::wstring folder = Util::Text::StringOp::FromUTF8(file.parent_path().string());
        CallRecords::LoadedIndex loaded = CallRecords::LoadIndexFile(folder);
        const double peak = (StatusKilobytes("VmHWM") - before) / 1024.0;
        const double held = (StatusKilobytes("VmRSS") - before) / 1024.0;
        std::size_t records = 0;
        for (std::size_t i = 0; i < loaded.index.Size(); ++i)
            records += loaded.index.RecordAt(i) != nullptr;
        const double size = fs::file_size(file) / kMegabyte;
        std::printf("%s (%.1f MB): peak memory %.0f MB (%.1f times the file), %.0f MB held once loaded; %zu "
                    "records, %zu problem lines kept of %zu\n",
                    what, size, peak, peak / size, held, records, loaded.problems.Kept().size(),
                    loaded.problems.Count());
        const double loading = BestSeconds([&] { loaded = CallRecords::LoadIndexFile(folder); });
        bool saved = true;
        const double saving = BestSeconds([&] { saved = SaveCallRecordFiles(folder, loaded.index).indexWritten; });
        std::printf("    loaded in %.2f s, saved again with the CSV files in %.2f s%s\n", loading, saving,
                    saved ? "" : " (NOT WRITTEN)");
    });
}

} // namespace

int main()
{
    Harness::TempEnvironment environment;
    const fs::path valid = environment.Root() / "valid" / "thjl.dat";
    const fs::path numbers = environment.Root() / "numbers" / "thjl.dat";
    fs::create_directories(valid.parent_path());
    fs::create_directories(numbers.parent_path());
    InChild([&] {
        Harness::WriteFile(valid, ValidIndex(valid.parent_path(), kIndexMegabytes));
        Harness::WriteFile(numbers, Numbers(kNumbers));
    });
    Measure("valid index", valid);
    Measure("array of a million numbers", numbers);
    return 0;
}
