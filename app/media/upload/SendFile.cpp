#include "app/media/upload/SendFile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <sys/stat.h>
#include <thread>

#include "protocol/DeviceRequest.h"
#include "protocol/USBPacket.h"
#include "usb/UsbPort.h"
#include "util/Log.h"
#include "util/StringOp.h"

namespace Upload {
namespace {

using Data::USBPacket;
using Clock = std::chrono::steady_clock;

constexpr int kWriteTries = 10;
constexpr auto kWritePause = std::chrono::milliseconds(500);
// A link that has gone answers a read at once with nothing; waiting this long between such reads
// keeps the wait for an answer from spinning until its time-out.
constexpr auto kEmptyReadPause = std::chrono::milliseconds(100);
// The length travels as an int to the caller and the page; larger files are refused.
constexpr std::int64_t kLargestFile = 0x7FFFFFFF;
constexpr unsigned char kFileFrame[4] = {'0', '0', '0', '1'};
constexpr std::string_view kRepeat = "repeat";

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Only a regular file counts: a folder opens too, but has no bytes to send.
File OpenForReading(const std::wstring& path)
{
    File file(std::fopen(Util::Text::StringOp::ToUTF8(path).c_str(), "rb"));
    struct stat info {};
    if (!file || ::fstat(::fileno(file.get()), &info) != 0 || !S_ISREG(info.st_mode))
        return nullptr;
    return file;
}

// The length by seeking to the end and back; -1 when the file cannot seek.
std::int64_t LengthOf(std::FILE* file)
{
    if (::fseeko(file, 0, SEEK_END) != 0)
        return -1;
    const std::int64_t length = ::ftello(file);
    if (::fseeko(file, 0, SEEK_SET) != 0)
        return -1;
    return length;
}

// The answer watch of one upload. Its thread ends with the upload (stop() also deletes it).
class Watch {
public:
    explicit Watch(int limit) : timeout(new Timeout(limit)) { timeout->start(); }
    ~Watch() { timeout->stop(); }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

    Timeout* operator->() const { return timeout; }

private:
    Timeout* timeout;
};

bool WriteFrame(const std::string& frame)
{
    for (int attempt = 1; attempt <= kWriteTries; ++attempt) {
        if (UsbPort::WriteToUsb(frame.data(), static_cast<unsigned>(frame.size())) != 0)
            return true;
        // A lost link takes nothing however long it is given.
        if (Data::DeviceRequest::LinkLost())
            return false;
        if (attempt < kWriteTries)
            std::this_thread::sleep_for(kWritePause);
    }
    return false;
}

enum class Answer { Accepted, Repeat, TimedOut };

Answer AwaitAnswer(Watch& watch)
{
    watch->StartTime();
    char answer[USBPacket::MaxPayloadLength];
    for (;;) {
        if (watch->IsTimeout()) {
            watch->StopTime();
            return Answer::TimedOut;
        }
        const auto started = Clock::now();
        const unsigned count = UsbPort::ReadFromUsb(answer, sizeof answer);
        if (count == 0) {
            if (Clock::now() - started < kEmptyReadPause)
                std::this_thread::sleep_for(kEmptyReadPause);
            continue;
        }
        // The telephone answers a file frame with bare bytes, never with a frame: a frame is a late
        // answer to an earlier request (an announce sent twice), and taken here it would put every
        // later answer, a "repeat" too, one frame behind.
        if (USBPacket::Parse(std::string(answer, count)))
            continue;
        watch->StopTime();
        return std::string_view(answer, count) == kRepeat ? Answer::Repeat : Answer::Accepted;
    }
}

// Writes one frame until the telephone accepts it: again after "repeat", and after each reset of
// the link while it stays silent. The result code; Code::Sent once it is accepted.
int SendUntilAccepted(const std::string& frame, bool last, Watch& watch)
{
    int resets = 0;
    for (;;) {
        if (!WriteFrame(frame))
            return Code::WriteFailed;
        if (last)
            return Code::Sent;
        switch (AwaitAnswer(watch)) {
        case Answer::Accepted: return Code::Sent;
        case Answer::Repeat: break;
        case Answer::TimedOut:
            if (resets == ResetsPerFrame || !UsbPort::Reset())
                return Code::NoAnswer;
            // Opening the link again turned the traffic log on: the frames stay out of it.
            Util::SetWriteLog(false);
            ++resets;
            break;
        }
    }
}

// Sends the pieces of the open file; the result code.
int SendPieces(std::FILE* file, std::int64_t length, const Progress& progress, const Limits& limits)
{
    const std::int64_t pieces = (length + USBPacket::MaxPayloadLength - 1) / USBPacket::MaxPayloadLength;
    double accepted = 0;
    int lastPosition = 0;
    USBPacket packet;
    std::memcpy(packet.type, kFileFrame, sizeof kFileFrame);
    packet.follow = true;
    Watch watch(limits.answerSeconds);
    std::string piece(USBPacket::MaxPayloadLength, '\0');
    for (std::int64_t k = 1; k <= pieces; ++k) {
        if (k == pieces)
            packet.follow = false;
        const auto wanted = static_cast<std::size_t>(
            std::min<std::int64_t>(USBPacket::MaxPayloadLength, length - (k - 1) * USBPacket::MaxPayloadLength));
        const std::size_t read = std::fread(piece.data(), 1, wanted, file);
        // A file cut short or unreadable on the way gets no closing frame: the telephone must not
        // keep a part of it as the whole.
        if (read != wanted)
            return Code::ReadFailed;
        packet.payload.assign(piece.data(), read);
        const int code = SendUntilAccepted(packet.Serialize(), k == pieces, watch);
        if (code != Code::Sent || k == pieces)
            return code;
        accepted += static_cast<double>(read);
        const int position = static_cast<int>(std::trunc(accepted / static_cast<double>(length) * 100));
        if (position != lastPosition) {
            lastPosition = position;
            if (progress)
                progress(position);
        }
    }
    return Code::Sent;
}

} // namespace

std::wstring Message(int code)
{
    switch (code) {
    case Code::Sent: return L"";
    case Code::NoFile: return L"文件不存在。";
    case Code::WriteFailed: return L"数据包发送错误，请检查USB连接。";
    case Code::NoAnswer: return L"在数据包发出后，未收到设备回应。";
    case Code::TooLarge: return L"文件太大，不能发送2GB及以上的文件。";
    case Code::ReadFailed: return L"文件在发送过程中变短或无法读取，未发送完。";
    default: return L"";
    }
}

} // namespace Upload

SendFileResult SendFileToDevice(const std::wstring& path, int* size, const Upload::Progress& progress,
                                const Upload::Limits& limits)
{
    using namespace Upload;
    SendFileResult result{Code::NoFile, Message(Code::NoFile)};
    if (path.empty())
        return result;
    File file = OpenForReading(path);
    if (!file)
        return result;

    Util::SetWriteLog(false);
    const std::int64_t length = LengthOf(file.get());
    if (length < 0) {
        result.code = Code::NoFile;
    } else if (length > kLargestFile) {
        result.code = Code::TooLarge;
    } else {
        if (size)
            *size = static_cast<int>(length);
        result.code = SendPieces(file.get(), length, progress, limits);
    }
    file.reset();
    Util::SetWriteLog(true);
    std::this_thread::sleep_for(limits.endPause);
    result.message = Message(result.code);
    return result;
}

SendFileResult SendFile(const std::wstring& path, const Upload::Progress& progress, const Upload::Limits& limits)
{
    int size = 0;
    return SendFileToDevice(path, &size, progress, limits);
}
