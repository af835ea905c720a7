#pragma once

#include <string>
#include <utility>
#include <vector>

#include "json/Elements.h"
#include "protocol/DeviceRequest.h"
#include "protocol/Envelope.h"

namespace Data {

// A batch of records written to one of the telephone's books ("create" with a reset flag and
// the records as children); the phone book and the group directory share it.
class SyncBatch : public DeviceRequest {
public:
    explicit SyncBatch(bool isreset);

    bool isreset;

protected:
    template <class Record>
    static void Append(std::vector<Record>& records, const std::vector<Record>& more)
    {
        records.insert(records.end(), more.begin(), more.end());
    }

    // The batch's text for resource `type`, the method name in the book's own encoding.
    template <class Record>
    std::string Write(json::String methodText, int type, const std::vector<Record>& records,
                      json::Object (Record::*toJson)() const) const
    {
        json::Array children;
        for (const Record& record : records)
            children.push_back((record.*toJson)());
        s_rawReply_ = 0;
        return Envelope::WriteBatch(std::move(methodText), type, session, std::move(children), isreset);
    }
};

} // namespace Data
