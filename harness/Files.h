#pragma once

#include <filesystem>
#include <string>

// Whole files as bytes, for tests and benchmarks.
namespace Harness {

// The file's bytes; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& bytes);

} // namespace Harness
