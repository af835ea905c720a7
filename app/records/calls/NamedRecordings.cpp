/*
 * Counts, per normalised recording path, how many index entries name it. The constructor counts
 * every entry once, and Add and Release adjust by one as entries join and leave. IsNamed is right
 * only while each Release matches an earlier count of the same rcPath.
 */
#include "app/records/calls/NamedRecordings.h"

#include <filesystem>

#include "app/records/calls/CallRecordView.h"
#include "app/records/calls/RecordingFiles.h"
#include "util/StringOp.h"

namespace CallRecords {
namespace {

std::string Key(const std::wstring& path)
{
    // Lexical only: "a/./b/../c" and "a/c" share a key, but links are not resolved.
    return std::filesystem::path(Util::Text::StringOp::ToUTF8(path)).lexically_normal().string();
}

} // namespace

NamedRecordings::NamedRecordings(const CallRecordIndex& index)
{
    for (std::size_t position = 0; position < index.Size(); ++position)
        Count(index.RecordingPaths(position), 1);
}

void NamedRecordings::Add(const std::wstring& rcPath)
{
    Count(rcPath, 1);
}

void NamedRecordings::Release(const std::wstring& rcPath)
{
    Count(rcPath, -1);
}

bool NamedRecordings::IsNamed(const std::wstring& file) const
{
    const auto found = names.find(Key(file));
    // A count that has dropped to zero or below reads as unnamed; its key stays in the map.
    return found != names.end() && found->second > 0;
}

void NamedRecordings::Count(const std::wstring& rcPath, int change)
{
    for (const std::wstring& piece : SplitRecordingPaths(rcPath)) {
        names[Key(piece)] += change;
        const std::wstring file = CutLengthMark(piece);
        // A piece with a length mark also counts under its bare path, so the file is found by
        // either form.
        if (file != piece && !file.empty())
            names[Key(file)] += change;
    }
}

} // namespace CallRecords
