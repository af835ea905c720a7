/*
 * Decides which call list a record belongs to, putting both missed codes in the missed list, and
 * builds the listed name of a recording from its path, duration, contact name and record index.
 */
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
    namespace Mark = Data::RecordingName;
    return recording.path + Mark::DurationMark + std::to_string(recording.duration) + Mark::ContactMark + record.name +
        Mark::IndexMark + std::to_string(record.indexRecord);
}

} // namespace Standin
