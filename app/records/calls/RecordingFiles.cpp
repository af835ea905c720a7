/*
 * Turns the page's rows and records into recording file paths for the play and convert commands,
 * and those paths into conversion targets. Rows with a record take their paths from its rcPath
 * with any length mark cut. File-only rows of the local list are found by the day at the start of
 * their name.
 */
#include "app/records/calls/RecordingFiles.h"

#include "protocol/ProtocolConstants.h"
#include "util/StringOp.h"

namespace CallRecords {
namespace {

// "YYYY-MM-DD": the folder of a local recording that no record describes.
constexpr std::size_t kDayLength = 10;
const std::wstring kWavEnding = L".wav";

} // namespace

std::wstring CutLengthMark(const std::wstring& path)
{
    const std::size_t at = path.rfind(static_cast<wchar_t>(Data::RecordingName::DurationMark));
    const std::size_t slash = path.rfind(L'/');
    // A mark before the last slash belongs to a folder: "a@b/c.mp3" comes back unchanged, while
    // "d/c.mp3@42" becomes "d/c.mp3".
    if (at == std::wstring::npos || (slash != std::wstring::npos && at < slash))
        return path;
    return path.substr(0, at);
}

std::vector<std::wstring> RecordingFiles(const std::wstring& rcPath)
{
    std::vector<std::wstring> files;
    for (const std::wstring& piece : Util::Text::StringOp::Split(rcPath, std::wstring(L";"))) {
        std::wstring file = CutLengthMark(piece);
        // Pieces that are empty before or after the cut, such as "@42", are dropped.
        if (!file.empty())
            files.push_back(std::move(file));
    }
    return files;
}

std::vector<std::wstring> LocalRowRecordings(const std::wstring& folder, const CallRecordInfo* record,
                                             const std::wstring& fileName)
{
    if (record)
        return RecordingFiles(record->rcPath);
    const std::wstring name = CutLengthMark(fileName);
    if (name.empty())
        return {};
    // E.g. "2015-03-05_10-00-00.mp3@42" gives folder + "/2015-03-05/2015-03-05_10-00-00.mp3"; a
    // name shorter than ten characters becomes the whole folder name.
    return {folder + L"/" + name.substr(0, kDayLength) + L"/" + name};
}

std::vector<std::wstring> CheckedRecordings(const std::vector<ListRow>& rows, bool localList,
                                            const std::wstring& folder)
{
    std::vector<std::wstring> files;
    const auto take = [&files](const std::vector<std::wstring>& more) {
        files.insert(files.end(), more.begin(), more.end());
    };
    if (localList) {
        // Walked from the last row, so the files come out bottom-up.
        for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
            if (row->checked)
                take(LocalRowRecordings(folder, row->record, row->fileName));
        }
        return files;
    }
    for (const ListRow& row : rows) {
        // A row whose record has no recording flag adds nothing, even when its rcPath is set.
        if (row.checked && row.record && row.record->IsRc != 0)
            take(RecordingFiles(row.record->rcPath));
    }
    return files;
}

std::vector<Conversion> PlanConversions(const std::vector<std::wstring>& recordings, const std::wstring& targetFolder)
{
    std::vector<Conversion> plan;
    for (const std::wstring& source : recordings) {
        // Sources with the same base name in different folders get the same target.
        const std::wstring base = Util::Text::StringOp::SplitFileName(source)[1];
        plan.push_back({source, targetFolder + L"/" + base + kWavEnding});
    }
    return plan;
}

} // namespace CallRecords
