#include "standin/Records.h"

namespace Standin {

bool CallRecord::HasCallType(int calltype) const
{
    if (calltype == CallType::Missed)
        return type == CallType::Missed || type == CallType::MissedOther;
    return type == calltype;
}

std::string RecordingName(const CallRecord& record, const Recording& recording)
{
    return recording.path + "@" + std::to_string(recording.duration) + "$" + record.name + "&" +
        std::to_string(record.indexRecord);
}

} // namespace Standin
