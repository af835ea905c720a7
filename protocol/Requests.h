#pragma once

#include <string>

#include "protocol/DeviceRequest.h"
#include "protocol/ProtocolConstants.h"

namespace Data {

// Announces a file that is about to be uploaded.
class Creator : public DeviceRequest {
public:
    explicit Creator(int type);

    std::wstring name;
    int type;

private:
    std::string serialize_() const override;
};

// Deletes a named item (a ringtone unless told otherwise).
class Destroy : public DeviceRequest {
public:
    explicit Destroy(int type = ResourceType::Ringtones);

    std::wstring name;
    int type;

private:
    std::string serialize_() const override;
};

// How many items of a resource the telephone holds.
class GetCount : public DeviceRequest {
public:
    explicit GetCount(int type);

    int type;

private:
    std::string serialize_() const override;
};

// A window of items of a resource, or a count.
class Query : public DeviceRequest {
public:
    Query(int type, int begin, int count);

    // Turns the request into a call-record query of one call type; `begin` keeps its value.
    void QueryCall(int type, int calltype, int unused, int count);

    int type;
    int begin;
    int count;
    int calltype = 0;

private:
    std::string serialize_() const override;
};

// Call recordings: one file's bytes, or entries of the recording list.
class QuerySound : public DeviceRequest {
public:
    enum QuerySoundType : int {
        // The reply is the file's bytes, not JSON.
        SoundFile = SoundRequest::SoundFile,
        // `name` holds the call record's index, `rcCount` its number of recordings.
        SoundsOfRecord = SoundRequest::SoundsOfRecord,
        // `name` holds the position in the recording list, `rcCount` is 1.
        SoundAtIndex = SoundRequest::SoundAtIndex,
    };

    explicit QuerySound(QuerySoundType kind = SoundFile);

    QuerySoundType kind;
    std::wstring name;
    int rcCount = 0;

private:
    std::string serialize_() const override;
};

} // namespace Data
