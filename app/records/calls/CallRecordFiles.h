#pragma once

#include <string>
#include <vector>

#include "app/records/calls/CallRecordIndex.h"
#include "app/records/calls/CallRecordInfo.h"
#include "app/records/calls/CallTypes.h"
#include "json/Elements.h"
#include "util/ProblemList.h"

// The files of the call-record working folder: the index "thjl.dat" (a JSON array of call
// records, GBK strings but for the UTF-8 paths) and six CSV exports of it (GBK, CR LF, values
// unquoted).
namespace CallRecords {

extern const std::wstring kIndexFile; // "/thjl.dat"
extern const std::wstring kAllRecordsCsv; // "/thjl.csv"

// What a save could not do.
struct SaveReport {
    bool indexWritten = false;
    // Full paths of the CSV files that could not be replaced; they keep their old content.
    std::vector<std::wstring> unwrittenCsvFiles;
    // Elements that are not call-record objects a CSV row can be made of; the index keeps them.
    int skippedElements = 0;
};

// The index file's text: the JSON writer's indented form of the array.
std::string IndexText(const json::Array& index);

// One CSV row of a call-record object with its CR LF: the type name, ", ", name, ", ", number
// and TAB, ", ", start time and TAB, ", ", duration, ", ", recording paths (as GBK text, like the
// rest of the row); a missing number, start time or path is one blank. Throws json::Exception
// when a member has another type.
std::string CsvRow(const json::Object& record);

// The CSV file of the list of a call type ("/callInThjl.csv", ...; "/localRecord.csv").
const std::wstring& TypeCsvFile(TypeFile file);

// "thjl.csv" as the export writes it from the all-records list: the six-name header and the row
// of each record, in the list's order.
std::string RecordsCsv(const std::vector<const CallRecordInfo*>& records);

// The index file of a folder as read from disk.
struct IndexFile {
    enum class State {
        Missing, // no "thjl.dat"
        Empty, // a file without content
        Loaded, // `elements` holds the array
        Unreadable, // it is there but cannot be read or is no JSON array: never to be saved over
    };
    State state = State::Missing;
    json::Array elements;
    std::string error; // Unreadable: why
};
IndexFile ReadIndexFile(const std::wstring& folder);

// The index file of a folder as the call-record page lists it. Read element by element, so the
// file is never held as a whole tree beside the records made of it.
struct LoadedIndex {
    IndexFile::State state = IndexFile::State::Missing;
    std::string error; // Unreadable: why
    // Loaded: every element, each with the record made of it when it is one.
    CallRecordIndex index;
    // Loaded: a line for each element that is no call record.
    Util::ProblemList problems;
};
LoadedIndex LoadIndexFile(const std::wstring& folder);

// Rewrites "thjl.dat" alone, as SaveCallRecordFiles does; whether it was written.
bool SaveIndexFile(const std::wstring& folder, const CallRecordIndex& index);

} // namespace CallRecords

// Rewrites "thjl.dat" and then each of the six CSV files in `folder` from `index`. Each file is
// written to a temporary file and renamed over the old one, on its own: a file that cannot be
// written, or an element no row can be made of, stops nothing else.
CallRecords::SaveReport SaveCallRecordFiles(const std::wstring& folder, const json::Array& index);
CallRecords::SaveReport SaveCallRecordFiles(const std::wstring& folder, const CallRecordIndex& index);
