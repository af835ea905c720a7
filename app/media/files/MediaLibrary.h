#pragma once

#include <string>
#include <vector>

// A local library of media files: the full paths the user collected, kept in a library file under
// the documents folder, one UTF-8 path and CR LF per file, no header, no byte-order mark.
namespace MediaLibrary {

// Documents folder + `relativeName` ("/Quorrel/music.dat").
std::wstring FilePath(const std::wstring& relativeName);

// The paths in a library file's bytes, whose lines may end in CR LF, LF or CR; lines that are
// empty are skipped.
std::vector<std::wstring> Parse(const std::string& bytes);
std::string Format(const std::vector<std::wstring>& paths);

// A missing or unreadable file is an empty library.
std::vector<std::wstring> Read(const std::wstring& file);
// Replaces the file whole, making its folder when needed; on failure the old file stays.
bool Write(const std::wstring& file, const std::vector<std::wstring>& paths);

// The chosen paths that are not in the library yet, each once, in their order. Paths compare as
// they are written: the same file in other letter case is another path.
std::vector<std::wstring> NewPaths(const std::vector<std::wstring>& library, const std::vector<std::wstring>& chosen);

} // namespace MediaLibrary
