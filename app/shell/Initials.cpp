/*
 * Walks the text byte by byte: a byte above 0x7F starts a two-byte character, which is looked up
 * in the table by row and column.
 */
#include "app/shell/Initials.h"

namespace Initials {

std::string Convert(const std::string& table, const std::string& text)
{
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte > 0x7F) {
            // A lead byte at the very end has no trail byte; it is copied alone.
            if (i + 1 >= text.size()) {
                result += text[i];
                break;
            }
            const auto trail = static_cast<unsigned char>(text[i + 1]);
            // Example: lead 0xB1 with trail 0xA2 gives 1 * 94 + 1 = 95. Leads below 0xB0 always
            // give a negative index, and any index outside the table copies both bytes.
            const int index = (byte - 0xB0) * 94 + (trail - 0xA1);
            if (index >= 0 && index < kTableSize && index < static_cast<int>(table.size())) {
                result += table[static_cast<std::size_t>(index)];
            } else {
                result += text[i];
                result += text[i + 1];
            }
            ++i;
        } else if (byte >= 'A' && byte <= 'Z') {
            result += static_cast<char>(byte + 0x20);
        } else {
            result += text[i];
        }
    }
    return result;
}

} // namespace Initials
