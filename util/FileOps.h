#pragma once

#include <string>
#include <vector>

// Whole-file and folder operations on UTF-8 paths. None throws; failure shows in the result.
namespace Util::File {

bool Exist(const std::wstring& path);
bool Create(const std::wstring& path);
bool Destroy(const std::wstring& path);
bool Rename(const std::wstring& from, const std::wstring& to);
// Replaces the file's content; on failure the old content stays as it was.
bool WriteAllContent(const std::wstring& path, const std::string& bytes);
std::string ReadAllContent(const std::wstring& path);
unsigned int GetLength(const std::wstring& path);

} // namespace Util::File

namespace Util::Folder {

bool Exist(const std::wstring& path);
bool Create(const std::wstring& path);
bool CreatePath(const std::wstring& path);
bool Destroy(const std::wstring& path);
bool Rename(const std::wstring& from, const std::wstring& to);
// `pattern` is a folder, "/", and a last component that may hold * and ?.
unsigned int GetCount(const std::wstring& pattern);
std::vector<std::wstring> GetFiles(const std::wstring& pattern);

} // namespace Util::Folder

namespace Util {

// Older helpers kept for callers outside the program.
bool FileExist(const std::wstring& path);
bool CreateFileS(const std::wstring& path);
unsigned int GetFileLength(const std::wstring& path);
bool CreateSaveFile(const std::wstring& path, const std::string& bytes);
bool CheckFolderExist(const std::wstring& path);
std::wstring DirectoryPath(const std::wstring& sub);
bool CreateDirectry_QW(const std::wstring& path);
// Removes the whole tree below `dir` and the folder itself; a missing trailing "/" is added.
void DeleteDirFile(std::wstring dir);
bool IsProcessRunAsAdmin();

} // namespace Util
