#pragma once

#include <string>
#include <vector>

#include "protocol/ProtocolConstants.h"

// What the telephone keeps. Every text is kept as the bytes that travel on the wire: GBK for cards,
// call records and media names, UTF-8 for the group directory and the device strings.
namespace Standin {

// A phone-book card (GBK texts).
struct Card {
    std::string name;
    std::string pyt;
    std::string tel;
    int type = 0;

    bool operator==(const Card&) const = default;
};

// A group-directory entry (UTF-8 texts).
struct DirectoryEntry {
    std::string name;
    std::string mobilestelephone;
    std::string mobilestelephone2;
    std::string workstelephone;
    std::string workstelephone2;
    std::string duty;
    std::string department1;
    std::string department2;
    std::string department3;

    bool operator==(const DirectoryEntry&) const = default;
};

namespace CallType = Data::CallType;

// One recording file of a call. `path` is its path on the telephone (GBK, starting with "/");
// the file lives under the data folder's recordings folder at the same relative path.
struct Recording {
    std::string path;
    int duration = 0; // seconds
};

// A call record with its recordings (GBK texts). Voice messages (type 4) and local recordings
// (type 5) are records too, but only their recordings are visible: they are not in the call lists.
struct CallRecord {
    std::string name;
    std::string tel;
    std::string datetime; // "YYYY-MM-DD hh:mm:ss"
    int type = 0;
    int chanel = 0;
    int duration = 0;
    int indexRecord = 0;
    std::vector<Recording> recordings;
    // What the telephone sends as "rcPath" (UTF-8). A telephone knows no path on the PC and sends
    // it empty; a hostile one names a file there.
    std::string rcPath;

    // Whether the record is in a call list: the call-record count is the sum of those lists.
    bool IsCall() const { return type >= CallType::Dialled && type <= CallType::MissedOther; }
    // Whether the record belongs to the list of one call type (missed calls have two codes).
    bool HasCallType(int calltype) const;
};

// The name by which a recording is listed: path, "@" duration, "$" contact name, "&" record index.
std::string RecordingName(const CallRecord& record, const Recording& recording);

// Fixed facts of the device; the counts and free space are worked out from the data.
struct DeviceFacts {
    std::string serialnum; // UTF-8
    std::string softversion; // UTF-8
    int totalspace = 0; // megabytes
};

// A ringtone or picture as listed (name in GBK).
struct MediaItem {
    std::string name;
    long long size = 0;
    int duration = 0; // ringtones: seconds
};

} // namespace Standin
