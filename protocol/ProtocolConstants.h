#pragma once

// Names and numbers of the telephone's message protocol.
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

constexpr const wchar_t* GetCount = L"getcount";
constexpr const wchar_t* QueryChildren = L"query.children";
constexpr const wchar_t* Create = L"create";
constexpr const wchar_t* Destroy = L"destroy";

} // namespace Data::Method

// Keys of the request envelope and of the replies.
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

} // namespace Data::Key
