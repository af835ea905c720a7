/*
 * Names each call code for display and maps it to its per-type CSV file; the two missed codes
 * share a name and a file, and any code outside the six handled ones gives neither.
 */
#include "app/records/calls/CallTypes.h"

#include "protocol/ProtocolConstants.h"

namespace CallRecords {

namespace CallType = Data::CallType;

const wchar_t* CallTypeName(int type)
{
    switch (type) {
    case CallType::Dialled: return L"已拨";
    case CallType::Received: return L"已接";
    case CallType::Missed:
    case CallType::MissedOther: return L"未接";
    case CallType::VoiceMessage: return L"留言";
    case CallType::LocalRecording: return L"本地";
    default: return nullptr;
    }
}

// Unknown codes give nothing rather than a default file.
std::optional<TypeFile> TypeFileOf(int type)
{
    switch (type) {
    case CallType::Dialled: return TypeFile::CallOut;
    case CallType::Received: return TypeFile::CallIn;
    case CallType::Missed:
    case CallType::MissedOther: return TypeFile::Missing;
    case CallType::VoiceMessage: return TypeFile::LeaveWord;
    case CallType::LocalRecording: return TypeFile::LocalRecord;
    default: return std::nullopt;
    }
}

} // namespace CallRecords
