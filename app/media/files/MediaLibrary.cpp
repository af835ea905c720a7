/*
 * Keeps a library as one UTF-8 path per line. Read checks that the file exists and passes its
 * bytes to Parse. Write creates the missing folder and stores what Format builds. NewPaths keeps
 * only the chosen paths that the library does not hold yet.
 */
#include "app/media/files/MediaLibrary.h"

#include <algorithm>

#include "util/FileOps.h"
#include "util/Paths.h"
#include "util/StringOp.h"

namespace MediaLibrary {
namespace {

const std::string kLineEnd = "\r\n";

} // namespace

std::wstring FilePath(const std::wstring& relativeName)
{
    return Util::GetMyDocumentPath() + relativeName;
}

std::vector<std::wstring> Parse(const std::string& bytes)
{
    std::vector<std::wstring> paths;
    // Files written by hand or by other programs end their lines in LF or CR as well.
    std::size_t start = 0;
    while (start < bytes.size()) {
        // On a last line with no ending, find_first_of returns npos; min turns it into the end of
        // the bytes.
        const std::size_t end = std::min(bytes.find_first_of("\r\n", start), bytes.size());
        std::wstring path = Util::Text::StringOp::FromUTF8(bytes.substr(start, end - start));
        if (!path.empty())
            paths.push_back(std::move(path));
        // A CR LF pair is skipped as one ending, and a lone CR or LF as one byte. For example,
        // "a\r\n\nb" yields a, then an empty line that is dropped, then b. After the last line,
        // start passes size and the loop stops.
        start = end + (bytes.compare(end, kLineEnd.size(), kLineEnd) == 0 ? kLineEnd.size() : 1);
    }
    return paths;
}

std::string Format(const std::vector<std::wstring>& paths)
{
    std::string bytes;
    for (const std::wstring& path : paths)
        bytes += Util::Text::StringOp::ToUTF8(path) + kLineEnd;
    return bytes;
}

std::vector<std::wstring> Read(const std::wstring& file)
{
    if (!Util::File::Exist(file))
        return {};
    return Parse(Util::File::ReadAllContent(file));
}

bool Write(const std::wstring& file, const std::vector<std::wstring>& paths)
{
    const std::wstring folder = Util::Text::StringOp::SplitFileName(file).front();
    // The folder is created only when the path has one and it is missing; if that fails, nothing
    // is written.
    if (!folder.empty() && !Util::Folder::Exist(folder) && !Util::Folder::CreatePath(folder))
        return false;
    return Util::File::WriteAllContent(file, Format(paths));
}

std::vector<std::wstring> NewPaths(const std::vector<std::wstring>& library, const std::vector<std::wstring>& chosen)
{
    std::vector<std::wstring> added;
    for (const std::wstring& path : chosen) {
        const auto known = [&path](const std::wstring& other) { return other == path; };
        // Checking added as well drops repeats within chosen. For example, chosen {x, y, x}
        // against library {y} gives {x}.
        if (std::none_of(library.begin(), library.end(), known) && std::none_of(added.begin(), added.end(), known))
            added.push_back(path);
    }
    return added;
}

} // namespace MediaLibrary
