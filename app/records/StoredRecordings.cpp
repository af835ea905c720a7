#include "app/records/StoredRecordings.h"

#include <algorithm>

#include "app/records/CallRecordTexts.h"
#include "app/records/PageTask.h"
#include "app/records/calls/CallRecordFiles.h"
#include "util/FileOps.h"

namespace {

using PageTask::OnUi;

// Saving a large index takes a while on the UI thread: it runs at most a tenth of the time.
constexpr int kSaveShare = 10;

} // namespace

CallRecord::StoredRecordings::StoredRecordings(CallRecord& owner, std::wstring workingFolder)
    : page(owner), folder(std::move(workingFolder)), lastSave(Clock::now())
{}

CallRecord::StoredRecordings::~StoredRecordings()
{
    if (finished || !changed)
        return;
    std::vector<std::wstring> unreported;
    try {
        OnUi([&] { page.SaveIndex(folder, unreported); });
    } catch (const PageTask::WindowClosed&) {
        // The UI thread hands nothing to the page any more: its index is this task's alone.
        if (!page.SaveIndex(folder, unreported))
            RemoveUnsaved();
    } catch (...) {
        // Nothing more can be done while the copy is failing.
    }
}

bool CallRecord::StoredRecordings::List(const CallRecordInfo& record, const std::wstring& file, bool replaced)
{
    auto listed = std::make_shared<CallRecordInfo>(record);
    bool added = false;
    try {
        added = OnUi([&] { return page.AddStoredRecord(folder, listed); });
    } catch (const PageTask::WindowClosed&) {
        // No index will list it; a file that was there before may be an older entry's.
        if (!file.empty() && !replaced)
            Util::File::Destroy(file);
        throw;
    }
    if (!added)
        return false;
    changed = true;
    if (!file.empty())
        unsaved.push_back({file, replaced});
    SaveWhenDue();
    return true;
}

void CallRecord::StoredRecordings::Finish(bool saved, std::vector<std::wstring>& problems)
{
    finished = true;
    if (saved)
        return;
    for (const Stored& stored : unsaved)
        problems.push_back(CallRecordText::kNotIndexed + stored.file);
}

void CallRecord::StoredRecordings::SaveWhenDue()
{
    const auto now = Clock::now();
    if (now - lastSave < std::max<Clock::duration>(page.indexSavePeriod, kSaveShare * lastSaveTook))
        return;
    // "thjl.dat" alone: the CSV files follow at the end.
    const bool saved = OnUi([&] {
        return page.indexFolder == folder && !page.indexUnreadable && CallRecords::SaveIndexFile(folder, page.index);
    });
    lastSave = Clock::now();
    lastSaveTook = lastSave - now;
    if (saved)
        unsaved.clear();
}

void CallRecord::StoredRecordings::RemoveUnsaved()
{
    for (const Stored& stored : unsaved) {
        if (!stored.replaced)
            Util::File::Destroy(stored.file);
    }
}
