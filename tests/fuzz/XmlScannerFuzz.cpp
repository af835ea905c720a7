#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "tests/phonebook/XmlEventLog.h"

// Any bytes as an XML part: what the scanner reads to the end, libxml2 finds well formed and
// gives the same events for. The first byte sets how many bytes each read hands the scanner.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t chunk = data[0] < 128 ? data[0] + 1u : 4096u * (data[0] - 127u);
    const std::string_view xml(reinterpret_cast<const char*>(data) + 1, size - 1);
    const XmlEvents::Outcome scanned = XmlEvents::WithScanner(xml, chunk);
    if (!scanned.accepted)
        return 0;
    const XmlEvents::Outcome parsed = XmlEvents::WithLibxml2(xml);
    if (!parsed.accepted || parsed.events != scanned.events) {
        std::fprintf(stderr, "libxml2 %s:\n%s\nscanner:\n%s\n", parsed.accepted ? "well formed" : "refuses",
                     parsed.events.c_str(), scanned.events.c_str());
        std::abort();
    }
    return 0;
}
