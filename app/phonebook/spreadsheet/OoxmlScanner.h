#pragma once

#include <cstdint>

#include "app/phonebook/spreadsheet/OoxmlPackage.h"

// A scanner for the plain XML that spreadsheet programs write, several times quicker than
// libxml2 on a large worksheet. It reads UTF-8 elements, attributes, namespaces, text, character
// references and the five predefined entities, and gives the handler exactly the events libxml2
// gives. Anything else (a document type, comments, processing instructions, CDATA, another
// encoding, a fault of any kind, a part past ScanLimit) it declines, and libxml2 reads the part
// instead: it never judges a document that libxml2 would judge otherwise.
namespace Spreadsheet::Ooxml {

// Parts up to this size only. Below it none of libxml2's size bounds (its name dictionary, its
// lookahead and text lengths, all about 10 MB) can be reached, so libxml2 accepts what the
// scanner accepts whatever the size.
constexpr std::uint64_t ScanLimit = 8ull * 1024 * 1024;

enum class Scan { Done, Declined };

// Done when the source held a well-formed document that the scanner read to its end. Declined
// at the first thing it does not read, or when the source fails or passes ScanLimit; the handler
// may have seen events by then. What the handler throws comes out as it is.
Scan ScanXml(Source& source, Handler& handler);

} // namespace Spreadsheet::Ooxml
