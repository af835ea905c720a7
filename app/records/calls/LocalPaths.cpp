/*
 * Maps a recording's device path to its place in the working folder and checks that the place
 * stays inside it. LocalRecordingPath takes the month folder and file name from the device path
 * and rejects any component that could step out or hold a separator. It then confirms the joined
 * path with IsInsideFolder, which resolves both paths through existing links before comparing them
 * component by component.
 */
#include "app/records/calls/LocalPaths.h"

#include <algorithm>
#include <filesystem>

#include "util/StringOp.h"

namespace CallRecords {
namespace {

namespace fs = std::filesystem;

// The telephone files recordings in folders of seven characters ("2015-03").
constexpr std::size_t kSubFolderLength = 7;

bool IsControl(wchar_t c)
{
    // C0 controls, DEL, and the C1 range 0x80 to 0x9F.
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

bool IsPlainComponent(const std::wstring& name)
{
    return !name.empty() && name != L"." && name != L".." &&
        std::none_of(name.begin(), name.end(), [](wchar_t c) { return c == L'/' || c == L'\\' || IsControl(c); });
}

fs::path Native(const std::wstring& path)
{
    return fs::path(Util::Text::StringOp::ToUTF8(path));
}

} // namespace

std::optional<LocalRecording> LocalRecordingPath(const std::wstring& folder, const std::wstring& devicePath)
{
    const std::size_t slash = devicePath.rfind(L'/');
    // The sub-folder is the seven characters right before the slash, so at least seven must
    // precede it; e.g. "/sd/2015-03/x.mp3" gives "2015-03" and "x.mp3".
    if (slash == std::wstring::npos || slash < kSubFolderLength)
        return std::nullopt;
    const std::wstring subFolder = devicePath.substr(slash - kSubFolderLength, kSubFolderLength);
    const std::wstring fileName = devicePath.substr(slash + 1);
    if (!IsPlainComponent(subFolder) || !IsPlainComponent(fileName))
        return std::nullopt;
    LocalRecording local{folder + L"/" + subFolder, folder + L"/" + subFolder + L"/" + fileName};
    if (!IsInsideFolder(folder, local.file))
        return std::nullopt;
    return local;
}

bool IsInsideFolder(const std::wstring& folder, const std::wstring& path)
{
    std::error_code error;
    const fs::path base = fs::weakly_canonical(Native(folder), error);
    // An empty or unresolvable folder accepts nothing.
    if (error || base.empty())
        return false;
    const fs::path target = fs::weakly_canonical(Native(path), error);
    if (error)
        return false;
    // Below the folder: every component of the folder, then at least one more.
    auto [baseEnd, targetAt] = std::mismatch(base.begin(), base.end(), target.begin(), target.end());
    // A base ending in a separator has a final empty component, and only there may it differ; e.g.
    // "/w/" against "/w/a" passes this test.
    if (baseEnd != base.end() && !(std::next(baseEnd) == base.end() && baseEnd->empty()))
        return false;
    // The folder itself, or the folder with just a trailing separator, is not below it.
    return targetAt != target.end() && !targetAt->empty();
}

} // namespace CallRecords
