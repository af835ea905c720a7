#pragma once

#include <optional>
#include <string>

#include "app/records/calls/CallRecordInfo.h"

// How the telephone names a recording in its lists, read as wide text:
//   <dir>/<YYYY-MM>/<YYYY-MM-DD_hh-mm-ss>_<number>-<tag>.mp3@<seconds>$<contact>&<record index>
// Every reader checks its bounds: a name too short or out of shape gives nothing.
namespace CallRecords {

// The file's path on the telephone (before the last "@"; empty without one) and its file name
// (after the path's last "/", or its last "\" when it has no "/").
struct RecordingPaths {
    std::wstring devicePath;
    std::wstring fileName;
};
RecordingPaths SplitRecordingName(const std::wstring& name);

// "YYYY-MM-DD_hh-mm-ss..." as "YYYY-MM-DD hh:mm:ss": the first 19 characters with the 11th, 14th
// and 17th replaced; nothing when the text is shorter.
std::optional<std::wstring> NormalizeRecordTime(const std::wstring& text);

// Every part of a well-formed name.
struct RecordingName {
    RecordingPaths paths;
    std::wstring startTime; // normalised
    std::wstring tag; // "out", "in", "msg" or "loc" in a good name
    std::wstring number;
    int duration = 0;
    std::wstring contact;
    int recordIndex = 0;
};

enum class NameProblem {
    None,
    NoSound, // no ".mp3" in the name: not a recording the copy takes
    Malformed, // too short, marks missing or out of order, or numbers that are not numbers
    UnknownTag, // well formed, but the tag is none of the four
};

struct ParsedName {
    NameProblem problem = NameProblem::None;
    RecordingName name; // complete only when `problem` is None or UnknownTag
};
ParsedName ParseRecordingName(const std::wstring& name);

// The call type of a tag: "out" 0, "in" 1, "msg" 4, "loc" 5.
std::optional<int> CallTypeOfTag(const std::wstring& tag);

// The record a copy of all recordings makes of a name with a known tag: a call of the number
// (a local recording named by its file name), one recording, "chanel" 0.
CallRecordInfo RecordFromName(const RecordingName& name, int type);

} // namespace CallRecords
