#pragma once

#include <string>

// The initials of a GBK text through the initials table: each hanzi of the GB2312 rows 0xB0
// to 0xF7 becomes the table's letter for it, ASCII capitals become small letters, other ASCII
// stays, and any other two-byte character is copied unchanged.
namespace Initials {

// Entries of the table: 94 characters for each lead byte 0xB0 to 0xF7.
constexpr int kTableSize = 6768;

std::string Convert(const std::string& table, const std::string& gbkText);

} // namespace Initials
