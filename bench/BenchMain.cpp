// Speed figures of the protocol library against a scripted telephone in this process:
// CRC-32 throughput, one-frame exchanges per second, and 1 MB replies. Prints, asserts nothing.
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/BenchFigures.h"
#include "harness/PhoneScript.h"
#include "harness/ScriptedPeer.h"
#include "harness/TempEnvironment.h"
#include "protocol/Crc32.h"
#include "protocol/ProtocolConstants.h"
#include "protocol/Requests.h"
#include "protocol/WaitingMessage.h"
#include "usb/UsbPort.h"
#include "util/Log.h"

namespace {

using Bench::Clock;
using Bench::SecondsSince;

// Binary megabyte: byte counts are divided by 1 048 576, so the 16 MiB test buffer counts as 16 MB
// in every printed rate.
constexpr double Megabyte = 1024.0 * 1024.0;

// The frame CRC as it was computed before it went through zlib: one table look-up per byte.
std::uint32_t TableCrc32(int length, const unsigned char* bytes)
{
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> entries{};
        // Entry i is i shifted right eight times, with the constant xored in after each shift that
        // drops a 1 bit.
        for (std::uint32_t i = 0; i < entries.size(); ++i) {
            std::uint32_t entry = i;
            for (int bit = 0; bit < 8; ++bit)
                entry = (entry & 1u) ? (entry >> 1) ^ 0xEDB88320u : entry >> 1;
            entries[i] = entry;
        }
        return entries;
    }();
    // Zero or negative lengths return 0, the same value that ~0xFFFFFFFF gives when the loop runs
    // no pass.
    if (length <= 0)
        return 0;
    std::uint32_t crc = 0xFFFFFFFFu;
    for (int i = 0; i < length; ++i)
        crc = table[(crc ^ bytes[i]) & 0xFFu] ^ (crc >> 8);
    return ~crc;
}

// Throughput in MB/s of `crc` over 8 x 16 MB, and over frames of 1963 bytes in microseconds per frame.
struct CrcFigures {
    double megabytesPerSecond;
    double microsecondsPerFrame;
    // Wrapping sum of every CRC the function computed in both passes; BenchCrc compares it between
    // the two functions to show that they agree.
    std::uint32_t result;
};

CrcFigures MeasureCrc(std::uint32_t (*crc)(int, const unsigned char*), const std::vector<unsigned char>& data)
{
    CrcFigures figures{};
    const int rounds = 8;
    auto start = Clock::now();
    for (int i = 0; i < rounds; ++i)
        figures.result += crc(static_cast<int>(data.size()), data.data());
    // Example: 8 × 16 777 216 bytes is 128 MB; done in 0.4 s, that gives 320 MB/s.
    figures.megabytesPerSecond = rounds * data.size() / Megabyte / SecondsSince(start);
    const int frameBytes = 1963;
    // Integer division: 16 777 216 / 1963 gives 8546 whole frames, and the last 1418 bytes are not
    // used.
    const int frames = static_cast<int>(data.size()) / frameBytes;
    start = Clock::now();
    for (int i = 0; i < frames; ++i)
        figures.result += crc(frameBytes, data.data() + static_cast<std::size_t>(i) * frameBytes);
    figures.microsecondsPerFrame = SecondsSince(start) * 1e6 / frames;
    return figures;
}

void BenchCrc()
{
    std::vector<unsigned char> data(16 * 1024 * 1024);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<unsigned char>(i * 131 + 7);
    const CrcFigures table = MeasureCrc(&TableCrc32, data);
    const CrcFigures zlib = MeasureCrc(&Data::Crc32, data);
    // The speed-up is zlib's MB/s over the table's; "same results" compares the two summed CRCs.
    std::printf("CRC-32: zlib %.1f MB/s, %.2f us per 1963-byte frame; before, the byte table: %.1f MB/s, %.2f us per "
                "frame (%.1fx; same results: %s)\n",
                zlib.megabytesPerSecond, zlib.microsecondsPerFrame, table.megabytesPerSecond,
                table.microsecondsPerFrame, zlib.megabytesPerSecond / table.megabytesPerSecond,
                zlib.result == table.result ? "yes" : "NO");
}

// Wraps `rest` in a reply object after the session number that SessionOf takes from the request,
// so `rest` must begin with a comma.
std::string ReplyWithSession(const std::string& request, const std::string& rest)
{
    return "{\"session\" : " + std::to_string(SessionOf(request)) + rest + "}";
}

void BenchOneFrameExchanges(Harness::ScriptedPeer& phone)
{
    PhoneScript script(phone, [](const std::string& request) {
        return Frames(ReplyWithSession(request, ", \"return_code\" : 0, \"data\" : {\"count\" : 42}"));
    });
    int exchanges = 0;
    int failures = 0;
    const auto start = Clock::now();
    // Runs for about three seconds of wall time, with one GetCount transfer per pass.
    while (SecondsSince(start) < 3.0) {
        Data::GetCount request(Data::ResourceType::ContactCards);
        const json::Object reply = request.Transfer();
        // A reply without "data" counts as failed, but it still counts as an exchange.
        if (reply.Find("data") == reply.End())
            ++failures;
        ++exchanges;
    }
    const double seconds = SecondsSince(start);
    std::printf("one-frame exchanges: %.0f per second (%d in %.2f s, %d failed, traffic log on)\n", exchanges / seconds,
                exchanges, seconds, failures);
}

void BenchLargeReply(Harness::ScriptedPeer& phone)
{
    // One MiB of 'd' placed as a JSON string value, so each reply is just over 1 MB of text to
    // parse.
    const std::string filler(1024 * 1024, 'd');
    PhoneScript script(phone, [&](const std::string& request) {
        return Frames(ReplyWithSession(request, ", \"data\" : \"" + filler + "\""));
    });
    const int rounds = 5;
    std::size_t bytes = 0;
    const auto start = Clock::now();
    for (int i = 0; i < rounds; ++i) {
        Data::GetCount request(Data::ResourceType::CallRecords);
        const json::Object reply = request.Transfer();
        const auto data = reply.Find("data");
        // Only a string "data" adds its length; with all five replies whole this is 5 × 1 048 576
        // bytes, printed as 5 MB.
        if (data != reply.End() && data->element.Is<json::String>())
            bytes += data->element.As<json::String>().Value().size();
    }
    const double seconds = SecondsSince(start);
    std::printf("1 MB JSON reply: %.1f MB/s (%d replies, %.0f MB parsed, traffic log on)\n", bytes / Megabyte / seconds,
                rounds, bytes / Megabyte);
}

void BenchRawReply(Harness::ScriptedPeer& phone)
{
    std::string recording(1024 * 1024, '\0');
    // Raw bytes with a zero at every multiple of 256, so the reply is binary rather than JSON
    // text.
    for (std::size_t i = 0; i < recording.size(); ++i)
        recording[i] = static_cast<char>(i * 17);
    PhoneScript script(phone, [&](const std::string&) { return Frames(recording); });
    // Recording downloads switch the traffic log off for their duration.
    Util::SetWriteLog(false);
    const int rounds = 5;
    std::size_t bytes = 0;
    const auto start = Clock::now();
    for (int i = 0; i < rounds; ++i) {
        Data::QuerySound sound(Data::QuerySound::SoundFile);
        sound.name = L"/rec/0000001/bench.spx@1";
        std::string raw;
        sound.Transfer(raw);
        bytes += raw.size();
    }
    const double seconds = SecondsSince(start);
    Util::SetWriteLog(true);
    std::printf("1 MB raw recording: %.1f MB/s (%d downloads, %.0f MB, traffic log off)\n", bytes / Megabyte / seconds,
                rounds, bytes / Megabyte);
}

// The start-up's read-and-drop with nothing waiting, beside the full read it made before.
void BenchStartUpDrain(Harness::ScriptedPeer& phone)
{
    // With no responder the telephone answers nothing, so both reads below run with nothing
    // waiting.
    phone.SetResponder(nullptr);
    auto start = Clock::now();
    Data::DropWaitingMessage();
    const double look = SecondsSince(start);
    start = Clock::now();
    Data::DeviceRequest(0).Receive();
    const double fullRead = SecondsSince(start);
    std::printf("start-up read-and-drop with nothing waiting: %.0f ms; before, one full read: %.0f ms\n", look * 1000,
                fullRead * 1000);
}

} // namespace

int main()
{
    // Needs no telephone, so it runs before the environment and the scripted peer exist.
    BenchCrc();

    Harness::TempEnvironment environment;
    Harness::ScriptedPeer phone;
    // Both the port scan and one connection from the peer are required before any exchange is
    // measured; otherwise the program stops with 1.
    if (!UsbPort::DeviceChange() || !phone.WaitForConnections(1)) {
        std::printf("the scripted telephone could not be opened\n");
        return 1;
    }
    BenchOneFrameExchanges(phone);
    BenchLargeReply(phone);
    BenchRawReply(phone);
    BenchStartUpDrain(phone);
    // Unplug first, then let the port notice the change, in that order.
    phone.Unplug();
    UsbPort::DeviceChange();
    return 0;
}
