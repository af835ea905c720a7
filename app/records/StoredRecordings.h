#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "app/records/CallRecord.h"

// Keeps "thjl.dat" listing the recordings a copy stores, so that what is on disk is in the index:
// saved every few seconds while the copy runs, and once more at its end, however it ends. A
// recording the index could not take in is reported at the end, or removed again when the window
// closed, which leaves nobody to tell; but never a file that was there before the copy wrote it,
// which an older entry may name. Device thread.
class CallRecord::StoredRecordings {
public:
    StoredRecordings(CallRecord& owner, std::wstring workingFolder);
    // The copy ended before its summary, by the window closing or by a failure: saves.
    ~StoredRecordings();
    StoredRecordings(const StoredRecordings&) = delete;
    StoredRecordings& operator=(const StoredRecordings&) = delete;

    // Lists a record the copy stored, with its recording file (none for a call without
    // recordings), `replaced` when the copy wrote it over a file of that name; false when the
    // working folder changed since the copy began.
    bool List(const CallRecordInfo& record, const std::wstring& file, bool replaced);
    // The end of the copy, whose save wrote "thjl.dat" or not: what it could not list joins
    // `problems`.
    void Finish(bool saved, std::vector<std::wstring>& problems);

private:
    using Clock = std::chrono::steady_clock;

    void SaveWhenDue();
    // Removes what the copy stored since the last save, but for the files it replaced.
    void RemoveUnsaved();

    struct Stored {
        std::wstring file;
        bool replaced;
    };

    CallRecord& page;
    const std::wstring folder;
    // Stored since "thjl.dat" was last written.
    std::vector<Stored> unsaved;
    bool changed = false;
    bool finished = false;
    Clock::time_point lastSave;
    Clock::duration lastSaveTook{};
};
