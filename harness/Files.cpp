/*
 * Reads and writes whole files in binary mode, so bytes pass through unchanged; a file that cannot
 * be opened reads as empty.
 */
#include "harness/Files.h"

#include <fstream>
#include <iterator>

namespace Harness {

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes)
{
    // trunc replaces any earlier content.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

} // namespace Harness
