/*
 * Encodes mono 16-bit samples to WAV or MP3 bytes, and reads a sound's length, all in memory
 * through libsndfile's virtual I/O. Memory is the byte buffer, and the five callbacks read, write
 * and move within it. File ties one SNDFILE handle to one Memory and closes it on destruction, so
 * the Memory must outlive its File.
 */
#include "standin/Sound.h"

#include <algorithm>
#include <cstring>
#include <sndfile.h>

namespace Standin::Sound {
namespace {

// A growable byte buffer that libsndfile reads and writes through its virtual I/O.
struct Memory {
    std::string bytes;
    sf_count_t position = 0;
};

sf_count_t Length(void* user)
{
    return static_cast<sf_count_t>(static_cast<Memory*>(user)->bytes.size());
}

sf_count_t Seek(sf_count_t offset, int whence, void* user)
{
    auto* memory = static_cast<Memory*>(user);
    sf_count_t base = 0;
    if (whence == SEEK_CUR)
        base = memory->position;
    else if (whence == SEEK_END)
        base = static_cast<sf_count_t>(memory->bytes.size());
    // A seek is clamped at 0 but may pass the end; SEEK_SET and any other whence count from the
    // start.
    memory->position = std::max<sf_count_t>(0, base + offset);
    return memory->position;
}

sf_count_t Read(void* buffer, sf_count_t count, void* user)
{
    auto* memory = static_cast<Memory*>(user);
    const sf_count_t size = static_cast<sf_count_t>(memory->bytes.size());
    // A position at or past the end gives 0 bytes, which ends the read.
    const sf_count_t n = std::clamp<sf_count_t>(size - memory->position, 0, count);
    std::memcpy(buffer, memory->bytes.data() + memory->position, static_cast<std::size_t>(n));
    memory->position += n;
    return n;
}

sf_count_t Write(const void* buffer, sf_count_t count, void* user)
{
    auto* memory = static_cast<Memory*>(user);
    const std::size_t end = static_cast<std::size_t>(memory->position + count);
    // Writing past the end grows the buffer, and any gap left by a seek is filled with zero bytes.
    if (memory->bytes.size() < end)
        memory->bytes.resize(end);
    std::memcpy(memory->bytes.data() + memory->position, buffer, static_cast<std::size_t>(count));
    memory->position += count;
    return count;
}

sf_count_t Tell(void* user)
{
    return static_cast<Memory*>(user)->position;
}

SF_VIRTUAL_IO VirtualIo()
{
    return SF_VIRTUAL_IO{Length, Seek, Read, Write, Tell};
}

int FormatCode(Format format)
{
    // Any format other than Wav maps to MPEG layer III.
    return format == Format::Wav ? (SF_FORMAT_WAV | SF_FORMAT_PCM_16) : (SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III);
}

class File {
public:
    File(Memory& memory, int mode, SF_INFO& info)
    {
        SF_VIRTUAL_IO io = VirtualIo();
        handle_ = sf_open_virtual(&io, mode, &info, &memory);
    }
    // Closing lets libsndfile finish the file through the callbacks before the Memory is read.
    ~File()
    {
        if (handle_)
            sf_close(handle_);
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    SNDFILE* get() const { return handle_; }

private:
    SNDFILE* handle_ = nullptr;
};

} // namespace

bool CanWrite(Format format)
{
    SF_INFO info{};
    // Probes with 8000 Hz mono, the rate the sample sounds use.
    info.samplerate = 8000;
    info.channels = 1;
    info.format = FormatCode(format);
    return sf_format_check(&info) != 0;
}

std::string Encode(const std::vector<std::int16_t>& samples, int rate, Format format)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = FormatCode(format);
    if (!sf_format_check(&info))
        return {};
    Memory memory;
    {
        File file(memory, SFM_WRITE, info);
        if (!file.get())
            return {};
        const sf_count_t count = static_cast<sf_count_t>(samples.size());
        if (sf_write_short(file.get(), samples.data(), count) != count)
            return {};
    }
    return memory.bytes;
}

std::optional<int> DurationSeconds(const std::string& bytes)
{
    Memory memory{bytes, 0};
    SF_INFO info{};
    File file(memory, SFM_READ, info);
    if (!file.get() || info.samplerate <= 0)
        return std::nullopt;
    // Whole seconds, rounded down: 20000 frames at 8000 Hz give 2.
    return static_cast<int>(info.frames / info.samplerate);
}

} // namespace Standin::Sound
