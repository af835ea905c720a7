// Upload throughput of a 10 MB file to the stand-in telephone in this process: Creator, then the
// "0001" frames with their answers. Prints, asserts nothing.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <time.h>

#include "app/media/upload/SendFile.h"
#include "harness/TempEnvironment.h"
#include "json/Elements.h"
#include "protocol/ProtocolConstants.h"
#include "protocol/Requests.h"
#include "protocol/USBPacket.h"
#include "standin/Phone.h"
#include "usb/UsbPort.h"
#include "util/StringOp.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double Megabyte = 1024.0 * 1024.0;
constexpr std::size_t FileSize = 10 * 1024 * 1024;
constexpr int Rounds = 3;

// CPU seconds of the calling thread: the PC side's own work, without the telephone's thread.
double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

} // namespace

int main()
{
    Harness::TempEnvironment environment;
    Standin::Phone phone({environment.Root() / "phone", "bench-phone"});
    phone.Plug();
    // The telephone is plugged first so that the port, asked to look for devices, finds it; when
    // nothing opens the run ends with status 1.
    if (!UsbPort::DeviceChange()) {
        std::printf("the stand-in telephone could not be opened\n");
        return 1;
    }
    const std::filesystem::path file = environment.Root() / "bench.wav";
    {
        std::string bytes(FileSize, '\0');
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>(i * 31 + i / 4096);
        std::ofstream(file, std::ios::binary) << bytes;
    }
    const std::wstring path = Util::Text::StringOp::FromUTF8(file.string());
    // The fixed pause after the last frame is no part of the transfer.
    const Upload::Limits limits{Timeout::DefaultLimit, std::chrono::milliseconds(0)};
    // Ceiling division, so a short last frame still counts: with 1948-byte payloads, 10485760
    // bytes give 5382 full frames plus one of 1624 bytes, 5383 in all.
    const std::size_t frames = (FileSize + Data::USBPacket::MaxPayloadLength - 1) / Data::USBPacket::MaxPayloadLength;
    double best = 0;
    double bestCpu = 0;
    for (int round = 1; round <= Rounds; ++round) {
        // Each round announces a new file under its own name, and the data follows only after the
        // telephone accepts it.
        Data::Creator creator(Data::ResourceType::Ringtones);
        creator.name = L"bench" + std::to_wstring(round) + L".wav";
        const json::Object reply = creator.Transfer();
        const auto code = reply.Find(Data::Key::ReturnCode);
        // The reply must hold the return code, it must be a number, and it must be 0; any other
        // reply stops the benchmark.
        if (code == reply.End() || !code->element.Is<json::Number>() || code->element.As<json::Number>().Value() != 0) {
            std::printf("the telephone refused the file\n");
            return 1;
        }
        // The clocks bracket only SendFile, so the announcement exchange above is not counted.
        const auto start = Clock::now();
        const double cpuStart = ThreadCpuSeconds();
        const SendFileResult result = SendFile(path, {}, limits);
        const double cpu = ThreadCpuSeconds() - cpuStart;
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (result.code != 0) {
            std::printf("upload failed: %d\n", result.code);
            return 1;
        }
        // Rate in binary megabytes per second: 10 MB sent in 0.5 s gives 20 MB/s.
        const double rate = FileSize / Megabyte / seconds;
        best = std::max(best, rate);
        // Uses this thread's CPU time alone, so the telephone thread's work is not counted.
        bestCpu = std::max(bestCpu, FileSize / Megabyte / cpu);
        std::printf("upload of 10 MB, round %d: %.1f MB/s (%.3f s, %zu frames of at most %u bytes; PC side %.3f s "
                    "of CPU)\n",
                    round, rate, seconds, frames, Data::USBPacket::MaxPayloadLength, cpu);
    }
    std::printf("upload throughput: %.1f MB/s best of %d, frame by frame with the stand-in's answers (goal: at "
                "least 20 MB/s; each upload then waits a further fixed 1 s)\n",
                best, Rounds);
    std::printf("PC side alone: %.1f MB/s of its own CPU time\n", bestCpu);
    phone.Unplug();
    // Run again after unplugging so that the port notices the telephone has gone.
    UsbPort::DeviceChange();
    return 0;
}
