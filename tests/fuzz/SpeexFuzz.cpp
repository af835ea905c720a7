#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <speex/speex.h>
#include <speex/speex_header.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/records/speex/SpeexToWav.h"
#include "tests/records/OggPackets.h"

namespace fs = std::filesystem;

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

// The run's own folder, removed when the run ends.
class RunFolder {
public:
    RunFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "kestrine-speex-fuzz-XXXXXX").string();
        Require(mkdtemp(pattern.data()) != nullptr);
        path_ = pattern;
    }
    ~RunFolder()
    {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

const fs::path& Folder()
{
    static const RunFolder folder;
    return folder.Path();
}

// Reads the fuzzer's bytes one field at a time; past the end every field is 0.
class Fields {
public:
    Fields(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::string Bytes(std::size_t count)
    {
        count = std::min(count, size_ - at_);
        std::string bytes(reinterpret_cast<const char*>(data_ + at_), count);
        at_ += count;
        return bytes;
    }
    bool Empty() const { return at_ >= size_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// Ogg pages with valid checksums around a Speex header whose fields come from the fuzzer and
// packets of its bytes, so that the Speex decoding itself sees hostile input, not only libogg.
std::string FramedStream(Fields& fields)
{
    const int modeId = fields.Byte() % SPEEX_NB_MODES;
    SpeexHeader header{};
    speex_init_header(&header, 8000 << modeId, 1, speex_lib_get_mode(modeId));
    header.nb_channels = fields.Byte() % 4;
    header.frames_per_packet = static_cast<std::int8_t>(fields.Byte());
    header.extra_headers = static_cast<std::int8_t>(fields.Byte()) / 16;
    header.vbr = fields.Byte() & 1;
    const int perPage = 1 + fields.Byte() % 8;
    int headerSize = 0;
    char* headerPacket = speex_header_to_packet(&header, &headerSize);
    std::vector<OggPackets::Packet> packets{{std::string(headerPacket, static_cast<std::size_t>(headerSize))}};
    speex_header_free(headerPacket);

    packets.push_back({fields.Bytes(fields.Byte())});
    std::int64_t granule = 0;
    while (!fields.Empty()) {
        const std::size_t length = fields.Byte() * 9u;
        granule += static_cast<std::int8_t>(fields.Byte()) * 40;
        packets.push_back({fields.Bytes(length), granule});
    }
    return OggPackets::Write(packets, 77, perPage);
}

} // namespace

// Any file, or any Speex packets in well-formed pages: the decoder returns one of its results, reads
// and writes in bounds, and leaves nothing under the target's name or beside it unless it wrote
// audio.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Fields fields(data, size);
    const std::uint8_t form = fields.Byte();
    const std::string file = form & 1 ? FramedStream(fields) : fields.Bytes(size);
    const fs::path input = Folder() / "input.spx";
    const fs::path output = Folder() / (form & 2 ? "out.wav" : "out.raw");
    std::ofstream(input, std::ios::binary | std::ios::trunc) << file;

    const int result = SpeexToWav(output.c_str(), input.c_str());
    const bool written = result == SpeexToWavDone || result == SpeexToWavCutShort;
    Require(written || result == SpeexToWavNoAudio || result == SpeexToWavFailed);
    if (!written)
        Require(!fs::exists(output));
    std::error_code ignored;
    fs::remove(output, ignored);
    // Nothing but the input is left: no temporary file survives a return.
    for (const auto& entry : fs::directory_iterator(Folder()))
        Require(entry.path() == input);
    return 0;
}
