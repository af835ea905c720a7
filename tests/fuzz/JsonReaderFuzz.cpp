#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string_view>
#include <vector>

#include "json/Reader.h"
#include "json/Writer.h"

namespace {

// The elements ReadElements hands over; false when it refused the text.
bool ReadElements(std::string_view text, std::vector<json::UnknownElement>& elements)
{
    try {
        json::Reader::ReadElements(text, [&](json::UnknownElement element) { elements.push_back(std::move(element)); });
    } catch (const json::Exception&) {
        return false;
    }
    return true;
}

} // namespace

// Any reply text: the reader either refuses it with json::Exception or gives a tree that the
// writer prints and the reader reads back unchanged; read element by element, an array gives the
// same elements, and anything else is refused.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    json::UnknownElement element;
    std::vector<json::UnknownElement> elements;
    try {
        json::Reader::Read(element, text);
    } catch (const json::Exception&) {
        if (ReadElements(text, elements))
            std::abort();
        return 0;
    }
    const bool streamed = ReadElements(text, elements);
    if (streamed != element.Is<json::Array>() || (streamed && !(json::Array(elements) == element.As<json::Array>())))
        std::abort();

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
