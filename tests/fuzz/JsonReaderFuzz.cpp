#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string_view>

#include "json/Reader.h"
#include "json/Writer.h"

// Any reply text: the reader either refuses it with json::Exception or gives a tree that the
// writer prints and the reader reads back unchanged.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    json::UnknownElement element;
    try {
        json::Reader::Read(element, text);
    } catch (const json::Exception&) {
        return 0;
    }

    std::ostringstream written;
    json::Writer::Write(element, written);
    json::UnknownElement again;
    try {
        json::Reader::Read(again, written.str());
    } catch (const json::Exception&) {
        std::abort();
    }
    if (!(again == element))
        std::abort();
    return 0;
}
