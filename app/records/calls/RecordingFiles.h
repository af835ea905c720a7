#pragma once

#include <string>
#include <vector>

#include "app/records/calls/CallRecordInfo.h"

// Which recording files the play and convert commands of the call-record page take, and the WAV
// files a conversion makes of them.
namespace CallRecords {

// A recording path without the length some index entries append to the file name after a "@"
// ("2015-03-05 10-00-00.mp3@42"); a "@" in a folder name stays.
std::wstring CutLengthMark(const std::wstring& path);

// The recording files of a record's "rcPath": each piece between ";" that is not empty, without
// its length mark.
std::vector<std::wstring> RecordingFiles(const std::wstring& rcPath);

// The recording files of a row of the local-recordings list: those of the row's record when it
// carries one (the copies file recordings under folders of seven characters); otherwise one
// file, found by its name in the working folder under a folder of the name's first ten
// characters ("YYYY-MM-DD").
std::vector<std::wstring> LocalRowRecordings(const std::wstring& folder, const CallRecordInfo* record,
                                             const std::wstring& fileName);

// A row of one of the PC-side lists as the commands read it.
struct ListRow {
    bool checked = false;
    // The row's record; none for a local-list row that stands for a file only.
    const CallRecordInfo* record = nullptr;
    // Column 2 of the local-recordings list, the file name; unused elsewhere.
    std::wstring fileName;
};

// The recording files of the checked rows in the order the commands take them: on the
// local-recordings list from the last row up, every row's files; on the other lists from the
// first row down, the files of each record that has recordings.
std::vector<std::wstring> CheckedRecordings(const std::vector<ListRow>& rows, bool localList,
                                            const std::wstring& folder);

// One WAV file to make.
struct Conversion {
    std::wstring source;
    std::wstring target;
};

// A WAV file in `targetFolder` for each recording, named by the recording's name without its
// extension.
std::vector<Conversion> PlanConversions(const std::vector<std::wstring>& recordings, const std::wstring& targetFolder);

} // namespace CallRecords
