#pragma once

#include <string>
#include <vector>

#include "app/records/calls/CallRecordInfo.h"

// How the call-record page shows, narrows and orders records: the logic behind its lists.
namespace CallRecords {

// The name, else the number; for the types up to 4 followed by "[", the type's name and "]".
std::wstring RecordLabel(const CallRecordInfo& record);

// Entries of the type filter and of the field selector, by their item data.
enum TypeFilter { AllCalls = 0, DialledCalls = 1, ReceivedCalls = 2, MissedCalls = 3, VoiceMessages = 4 };
enum SearchField { AllFields = 0, ContactField = 1, NumberField = 2, TimeField = 3 };

// Whether the record shows under the filter entry: every record under AllCalls, otherwise the
// records of that entry's types (local recordings and unknown types only under AllCalls).
bool PassesTypeFilter(const CallRecordInfo& record, int filter);
// Containment in name or number, or the start time beginning with the text; exact and
// case-sensitive.
bool MatchesSearch(const CallRecordInfo& record, int field, const std::wstring& text);
// Whether `a` goes before `b` when the all-records list is sorted by `column`: 0 by number,
// 1 by start time, 2 by duration, 3 by the recording flag.
bool CompareRecords(int column, bool ascending, const CallRecordInfo& a, const CallRecordInfo& b);

// The paths joined by ";" in a record's "rcPath", without empty pieces.
std::vector<std::wstring> SplitRecordingPaths(const std::wstring& rcPath);

// A row of the local-recordings list for one recording file of an index entry that has no start
// time: the file name's first 19 characters, the text after the path's last "@" ("0" without
// one) and the file name.
struct LocalFileRow {
    std::wstring start;
    std::wstring length;
    std::wstring file;
};
std::vector<LocalFileRow> LocalFileRows(const std::wstring& rcPath);

} // namespace CallRecords
