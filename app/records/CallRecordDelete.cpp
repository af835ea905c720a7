// Deleting checked records on the PC: their recording files, index entries and rows. The
// telephone keeps its records.
#include <algorithm>
#include <filesystem>

#include "app/records/CallRecord.h"
#include "app/records/CallRecordTexts.h"
#include "app/records/calls/CallRecordView.h"
#include "app/records/calls/LocalPaths.h"
#include "app/records/calls/NamedRecordings.h"
#include "app/shell/AppInfo.h"
#include "app/shell/ControlIds.h"
#include "app/shell/DataList.h"
#include "app/shell/Modal.h"
#include "app/shell/ProgressBar.h"
#include "protocol/ProtocolConstants.h"
#include "util/FileOps.h"
#include "util/StringOp.h"

namespace {

using namespace CallRecordText;

// Deletes the recording files of an index entry that lie in the working folder and that no entry
// left in the index names.
void DeleteRecordingFiles(const std::wstring& folder, const std::wstring& rcPath,
                          const CallRecords::NamedRecordings& named, std::vector<std::wstring>& problems)
{
    // A file stays when an entry still in the index names it or when it lies outside the working
    // folder; both cases join the problems.
    for (const std::wstring& file : CallRecords::SplitRecordingPaths(rcPath)) {
        if (named.IsNamed(file)) {
            problems.push_back(kStillListed + file);
            continue;
        }
        if (!CallRecords::IsInsideFolder(folder, file)) {
            problems.push_back(kOutsideFolder + file);
            continue;
        }
        std::error_code error;
        // A failed delete is a problem only if the file still exists; if the existence check
        // itself fails, nothing is reported.
        if (!Util::File::Destroy(file) && std::filesystem::exists(Util::Text::StringOp::ToUTF8(file), error))
            problems.push_back(kNotDeleted + file);
    }
}

// Removes the first row whose data is the record; with no such row, nothing changes.
void RemoveRowOf(DataList* list, const CallRecordInfo* record)
{
    const auto found = std::find(list->rowData.begin(), list->rowData.end(), record);
    if (found != list->rowData.end())
        list->RemoveItem(static_cast<int>(found - list->rowData.begin()));
}

} // namespace

void CallRecord::DeleteChecked()
{
    DataList* list = currentList;
    // The checked count is the bar's total; done can end lower when checked rows have no record.
    const int checked = GetCheckedCount(list);
    if (checked == 0)
        return;
    const std::wstring folder = WorkingFolder();
    if (folder.empty()) {
        Warn(kNoFolder);
        return;
    }
    if (Modal::MessageBox(this, kDeleteQuestion, AppInfo::kApplicationTitle, Modal::Buttons::OkCancel,
                          Modal::Icon::Question) != DialogResult::Ok)
        return;

    ProgressBar* progress = ProgressBar::GetInstance();
    std::vector<std::wstring> problems;
    // Built before any removal: if two checked records name one file, the first release leaves it
    // named by the second (a "still listed" problem), and it is deleted with the second.
    CallRecords::NamedRecordings named(index);
    int done = 0;
    // From the bottom up, so the rows still to come keep their numbers.
    for (int row = list->GetItemCount() - 1; row >= 0; --row) {
        // Rows that are unchecked or have no record are skipped.
        if (!list->GetCheck(row) || row >= static_cast<int>(list->rowData.size()) || !list->rowData[row])
            continue;
        auto* record = static_cast<CallRecordInfo*>(list->rowData[row]);
        const auto listed =
            std::find_if(records.begin(), records.end(), [record](const auto& held) { return held.get() == record; });
        // Held until its rows are gone.
        const std::shared_ptr<CallRecordInfo> keep = listed != records.end() ? *listed : nullptr;
        // Only a record with an index entry loses its files and its rows in the other lists; one
        // without an entry loses just this row and its place in `records`.
        if (const std::optional<json::UnknownElement> entry = index.Remove(record)) {
            const std::wstring paths = CallRecordIndex::RecordingPathsOf(*entry);
            named.Release(paths);
            DeleteRecordingFiles(folder, paths, named, problems);
            // These are pcList and the tab of the record's type; the current list is skipped
            // because its row goes by number below, and a type without a tab gives null.
            for (DataList* other : {pcList, TypeList(record->type)}) {
                if (other && other != list)
                    RemoveRowOf(other, record);
            }
        }
        if (listed != records.end())
            records.erase(listed);
        list->RemoveItem(row);
        progress->Update(++done, kDeleteVerb, checked, L"", kUnit);
    }
    // EndWork saves the index files and shows the summary of how many rows were deleted.
    EndWork(folder, kDeleted + Util::Text::StringOp::FromInt(done, 0, 0) + kDeletedEnd, problems);
    ShowProblems(problems);
}
