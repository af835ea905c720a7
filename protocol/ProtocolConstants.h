#pragma once

#include <array>
#include <cstddef>
#include <utility>

// Names and numbers of the telephone's message protocol, for both ends of the link: the
// program's requests and records, and the stand-in telephone that answers them.
namespace Data::ResourceType {

constexpr int DeviceInfo = 40;
constexpr int CallRecords = 45;
constexpr int Recordings = 46;
constexpr int Pictures = 47;
constexpr int Ringtones = 48;
constexpr int GroupDirectory = 49;
constexpr int ContactCards = 50;
// Counts of one call type: DialledCalls + call type (0 dialled, 1 received, 2 missed).
constexpr int DialledCalls = 51;
constexpr int ReceivedCalls = 52;
constexpr int MissedCalls = 53;
constexpr int RecordingCount = 54;

} // namespace Data::ResourceType

namespace Data::Method {

constexpr const char* GetCount = "getcount";
constexpr const char* QueryChildren = "query.children";
constexpr const char* Create = "create";
constexpr const char* Destroy = "destroy";

} // namespace Data::Method

// What a recording request asks for, sent in "id".
namespace Data::SoundRequest {

constexpr int SoundFile = 1; // the reply is the file's bytes, not JSON
constexpr int SoundsOfRecord = 2; // the recordings of one call record
constexpr int SoundAtIndex = 3; // one entry of the recording list

} // namespace Data::SoundRequest

// Keys of the request envelope, of the request bodies and of the replies.
namespace Data::Key {

constexpr const char* Method = "method";
constexpr const char* Type = "type";
constexpr const char* Session = "session";
constexpr const char* Id = "id";
constexpr const char* Data = "data";
constexpr const char* Count = "count";
constexpr const char* IsReset = "isreset";
constexpr const char* Children = "children";
constexpr const char* ReturnCode = "return_code";
constexpr const char* ReturnMessage = "return_message";
// The only member of the object that a failed exchange returns.
constexpr const char* Error = "error";
// Request bodies.
constexpr const char* Name = "name";
constexpr const char* Begin = "begin";
constexpr const char* CallType = "calltype";
constexpr const char* IndexRecord = "indexRecord";
constexpr const char* RcCount = "rcCount";
// Ringtone and picture list entries.
constexpr const char* Duration = "duration";
constexpr const char* Size = "size";

} // namespace Data::Key

// The "data" object of a device-information reply.
namespace Data::DeviceKey {

constexpr const char* SerialNumber = "serialnum";
constexpr const char* SoftwareVersion = "softversion";
constexpr const char* FreeSpace = "freespace";
constexpr const char* TotalSpace = "totalspace";
constexpr const char* CardCount = "cardnum";
constexpr const char* CallCount = "callnum";
constexpr const char* RingCount = "ringnum";
constexpr const char* RecordingTime = "record_duration";
constexpr const char* RecordingCount = "recordnum";

} // namespace Data::DeviceKey

// A contact card: three GBK strings and a number.
namespace Data::CardKey {

constexpr const char* Name = "name";
constexpr const char* Pyt = "pyt";
constexpr const char* Tel = "tel";
constexpr const char* Type = "type";

} // namespace Data::CardKey

// A group-directory entry: nine UTF-8 strings.
namespace Data::EntryKey {

constexpr const char* Name = "name";
constexpr const char* Mobile = "mobilestelephone";
constexpr const char* Mobile2 = "mobilestelephone2";
constexpr const char* Work = "workstelephone";
constexpr const char* Work2 = "workstelephone2";
constexpr const char* Duty = "duty";
constexpr const char* Department1 = "department1";
constexpr const char* Department2 = "department2";
constexpr const char* Department3 = "department3";

// An entry's keys with the members that hold them, for any entry type with the nine members
// of these names, in the order the telephone writes them: "duty" after the departments.
template <class Entry>
using Field = std::pair<const char*, decltype(Entry::name) Entry::*>;
template <class Entry>
constexpr std::array<Field<Entry>, 9> Fields{{
    {Name, &Entry::name},
    {Mobile, &Entry::mobilestelephone},
    {Mobile2, &Entry::mobilestelephone2},
    {Work, &Entry::workstelephone},
    {Work2, &Entry::workstelephone2},
    {Department1, &Entry::department1},
    {Department2, &Entry::department2},
    {Department3, &Entry::department3},
    {Duty, &Entry::duty},
}};
// The entry's own member order ("duty" before the departments), as positions in Fields.
constexpr std::array<std::size_t, 9> MemberOrder{0, 1, 2, 3, 4, 8, 5, 6, 7};

} // namespace Data::EntryKey

// A call record, as the telephone lists it and as the call-record index keeps it.
namespace Data::CallKey {

constexpr const char* Name = "name";
constexpr const char* Tel = "tel";
constexpr const char* DateTime = "datetime";
constexpr const char* Duration = "duration";
constexpr const char* Type = "type";
constexpr const char* Chanel = "chanel";
constexpr const char* IsRc = "IsRc";
constexpr const char* RcCount = "rcCount";
constexpr const char* IndexRecord = "indexRecord";
constexpr const char* RcPath = "rcPath";

} // namespace Data::CallKey

// Call types of a record's "type" and of a call query's "calltype".
namespace Data::CallType {

constexpr int Dialled = 0;
constexpr int Received = 1;
constexpr int Missed = 2;
// Missed calls come in two kinds; a query for missed calls lists both.
constexpr int MissedOther = 3;
constexpr int VoiceMessage = 4;
constexpr int LocalRecording = 5;

} // namespace Data::CallType

// How the telephone names a recording in its lists:
// <folder>/<YYYY-MM>/<YYYY-MM-DD_hh-mm-ss>_<number>-<tag>.mp3@<seconds>$<contact>&<record index>
namespace Data::RecordingName {

constexpr char DurationMark = '@';
constexpr char ContactMark = '$';
constexpr char IndexMark = '&';
constexpr const char* DialledTag = "out";
constexpr const char* ReceivedTag = "in";
constexpr const char* VoiceMessageTag = "msg";
constexpr const char* LocalTag = "loc";

} // namespace Data::RecordingName
