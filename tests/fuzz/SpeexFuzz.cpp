#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ogg/ogg.h>
#include <speex/speex.h>
#include <speex/speex_header.h>
#include <string>
#include <unistd.h>

#include "app/records/speex/SpeexToWav.h"

namespace fs = std::filesystem;

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

const fs::path& Folder()
{
    static const fs::path folder = [] {
        std::string pattern = (fs::temp_directory_path() / "kestrine-speex-fuzz-XXXXXX").string();
        Require(mkdtemp(pattern.data()) != nullptr);
        return fs::path(pattern);
    }();
    return folder;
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

    ogg_stream_state stream;
    ogg_stream_init(&stream, 77);
    std::string file;
    auto drain = [&](bool flush) {
        ogg_page page;
        while ((flush ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) != 0) {
            file.append(reinterpret_cast<const char*>(page.header), static_cast<std::size_t>(page.header_len));
            file.append(reinterpret_cast<const char*>(page.body), static_cast<std::size_t>(page.body_len));
        }
    };
    auto add = [&](std::string bytes, ogg_int64_t granule, ogg_int64_t number, bool last) {
        ogg_packet packet{};
        packet.packet = reinterpret_cast<unsigned char*>(bytes.data());
        packet.bytes = static_cast<long>(bytes.size());
        packet.b_o_s = number == 0;
        packet.e_o_s = last;
        packet.granulepos = granule;
        packet.packetno = number;
        ogg_stream_packetin(&stream, &packet);
        drain(number < 2 || number % perPage == 0);
    };
    add(std::string(headerPacket, static_cast<std::size_t>(headerSize)), 0, 0, false);
    speex_header_free(headerPacket);
    add(fields.Bytes(fields.Byte()), 0, 1, false);
    ogg_int64_t granule = 0;
    for (ogg_int64_t number = 2; !fields.Empty(); ++number) {
        const std::size_t length = fields.Byte() * 9u;
        granule += static_cast<std::int8_t>(fields.Byte()) * 40;
        std::string bytes = fields.Bytes(length);
        add(std::move(bytes), granule, number, fields.Empty());
    }
    drain(true);
    ogg_stream_clear(&stream);
    return file;
}

} // namespace

// Any file, or any Speex packets in well-formed pages: the decoder returns one of its two results,
// reads and writes in bounds, and leaves nothing under the target's name or beside it on failure.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Fields fields(data, size);
    const std::uint8_t form = fields.Byte();
    const std::string file = form & 1 ? FramedStream(fields) : fields.Bytes(size);
    const fs::path input = Folder() / "input.spx";
    const fs::path output = Folder() / (form & 2 ? "out.wav" : "out.raw");
    std::ofstream(input, std::ios::binary | std::ios::trunc) << file;

    const int result = SpeexToWav(output.c_str(), input.c_str());
    Require(result == SpeexToWavDone || result == SpeexToWavFailed);
    if (result == SpeexToWavFailed)
        Require(!fs::exists(output));
    std::error_code ignored;
    fs::remove(output, ignored);
    // Nothing but the input is left: no temporary file survives a return.
    for (const auto& entry : fs::directory_iterator(Folder()))
        Require(entry.path() == input);
    return 0;
}
