#include "app/records/speex/DecodeOutput.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "app/records/speex/DecodeMessages.h"

namespace SpeexDecode {
namespace {

constexpr std::uint32_t SizePlaceholder = 0x7FFFFFFF;
constexpr long RiffSizeOffset = 4;
constexpr long DataSizeOffset = 40;
// The RIFF size counts everything after its own field: the rest of the header and the samples.
constexpr std::uint32_t RiffSizeOverData = RiffHeaderSize - 8;
constexpr std::uint16_t FormatChunkSize = 16;
constexpr std::uint16_t PcmFormat = 1;
constexpr std::uint16_t BitsPerSample = 16;
constexpr std::uint16_t BytesPerSample = BitsPerSample / 8;

void PutLE(unsigned char* at, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        at[i] = static_cast<unsigned char>(value >> (8 * i));
}

bool WriteLE32(std::FILE* file, std::uint32_t value)
{
    unsigned char bytes[4];
    PutLE(bytes, value, 4);
    return std::fwrite(bytes, 1, sizeof bytes, file) == sizeof bytes;
}

bool AsksForWav(std::string_view path)
{
    return path.ends_with(".wav") || path.ends_with(".WAV");
}

// A fresh name in the target's folder that does not repeat the target's own name, so a name near
// the length limit still gets one.
std::string SiblingName(std::string_view target)
{
    static std::atomic<unsigned> counter{0};
    const std::size_t slash = target.rfind('/');
    const std::string_view folder = slash == std::string_view::npos ? std::string_view{} : target.substr(0, slash + 1);
    return std::string(folder) + ".decoding-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
}

// Creates a new file beside the target and names it in `name`; its descriptor, or -1. A name left
// by an earlier process is never reused.
int CreateSibling(std::string_view target, std::string& name)
{
    constexpr int Attempts = 100;
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        name = SiblingName(target);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

} // namespace

DecodeOutput::DecodeOutput(std::string target, std::string temporary, std::FILE* file, bool wav)
    : target_(std::move(target)), temporary_(std::move(temporary)), file_(file), wav_(wav)
{}

DecodeOutput::~DecodeOutput()
{
    if (file_)
        std::fclose(file_);
    if (!temporary_.empty())
        unlink(temporary_.c_str());
}

bool DecodeOutput::Write(const std::int16_t* samples, std::size_t count)
{
    std::size_t written = 0;
    if constexpr (std::endian::native == std::endian::little) {
        written = std::fwrite(samples, sizeof *samples, count, file_);
    } else {
        std::array<std::int16_t, 2048> swapped;
        while (written < count) {
            const std::size_t piece = std::min(swapped.size(), count - written);
            std::transform(samples + written, samples + written + piece, swapped.begin(), [](std::int16_t sample) {
                const auto bits = static_cast<std::uint16_t>(sample);
                return static_cast<std::int16_t>(bits << 8 | bits >> 8);
            });
            const std::size_t done = std::fwrite(swapped.data(), sizeof *samples, piece, file_);
            written += done;
            if (done != piece)
                break;
        }
    }
    dataBytes_ += written * BytesPerSample;
    Written(written == count);
    return written == count || Fail(error_);
}

void DecodeOutput::PatchSizes()
{
    if (std::fseek(file_, RiffSizeOffset, SEEK_SET) != 0) {
        std::fputs(Message::CannotSeek, stderr);
        return;
    }
    Written(WriteLE32(file_, static_cast<std::uint32_t>(dataBytes_ + RiffSizeOverData)));
    if (std::fseek(file_, DataSizeOffset - RiffSizeOffset - 4, SEEK_CUR) != 0) {
        std::fputs(Message::SecondSeekFailed, stderr);
        return;
    }
    Written(WriteLE32(file_, static_cast<std::uint32_t>(dataBytes_)));
}

bool DecodeOutput::Commit()
{
    if (error_)
        return Fail(error_);
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!closed || (!temporary_.empty() && std::rename(temporary_.c_str(), target_.c_str()) != 0))
        return Fail(errno);
    temporary_.clear();
    return true;
}

void DecodeOutput::Written(bool done)
{
    if (!done && !error_)
        error_ = errno ? errno : EIO;
}

bool DecodeOutput::Fail(int error)
{
    std::fprintf(stderr, Message::FileFailed, target_.c_str(), std::strerror(error));
    return false;
}

std::unique_ptr<DecodeOutput> OpenDecodeOutput(const char* path, int rate, int channels)
{
    struct stat existing {};
    const bool exists = stat(path, &existing) == 0;
    // Replacing a folder would fail only at the end; refuse it now, as opening it for writing would.
    if (exists && S_ISDIR(existing.st_mode)) {
        std::fprintf(stderr, Message::FileFailed, path, std::strerror(EISDIR));
        return nullptr;
    }
    std::string temporary;
    std::FILE* file = nullptr;
    if (exists && !S_ISREG(existing.st_mode)) {
        // A device or a pipe takes the samples as they come: there is no file to leave half-written.
        file = std::fopen(path, "wb");
    } else if (const int fd = CreateSibling(path, temporary); fd >= 0) {
        // A replaced file keeps its permissions, as one rewritten in place would.
        if (exists)
            fchmod(fd, existing.st_mode & 07777);
        file = fdopen(fd, "wb");
        if (!file) {
            const int error = errno;
            ::close(fd);
            unlink(temporary.c_str());
            errno = error;
        }
    }
    if (!file) {
        std::fprintf(stderr, Message::FileFailed, path, std::strerror(errno));
        return nullptr;
    }
    auto output = std::make_unique<DecodeOutput>(path, std::move(temporary), file, AsksForWav(path));
    if (output->IsWav() && !WriteRiffHeader(file, rate, channels)) {
        std::fprintf(stderr, Message::FileFailed, path, std::strerror(errno ? errno : EIO));
        return nullptr;
    }
    return output;
}

bool WriteRiffHeader(std::FILE* file, int rate, int channels)
{
    // Sizes in unsigned arithmetic: a hostile header's rate only gives a wrong number, never overflow.
    const auto sampleRate = static_cast<std::uint32_t>(rate);
    const auto frameBytes = static_cast<std::uint32_t>(channels) * BytesPerSample;
    std::array<unsigned char, RiffHeaderSize> header{};
    std::memcpy(header.data(), "RIFF", 4);
    PutLE(header.data() + 4, SizePlaceholder, 4);
    std::memcpy(header.data() + 8, "WAVEfmt ", 8);
    PutLE(header.data() + 16, FormatChunkSize, 4);
    PutLE(header.data() + 20, PcmFormat, 2);
    PutLE(header.data() + 22, static_cast<std::uint32_t>(channels), 2);
    PutLE(header.data() + 24, sampleRate, 4);
    PutLE(header.data() + 28, sampleRate * frameBytes, 4);
    PutLE(header.data() + 32, frameBytes, 2);
    PutLE(header.data() + 34, BitsPerSample, 2);
    std::memcpy(header.data() + 36, "data", 4);
    PutLE(header.data() + 40, SizePlaceholder, 4);
    return std::fwrite(header.data(), 1, header.size(), file) == header.size();
}

} // namespace SpeexDecode
