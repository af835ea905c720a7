#pragma once

#include <optional>
#include <string>

#include "json/Elements.h"
#include "standin/PhoneStore.h"

namespace Standin {

// "return_code" values of the telephone's answers.
namespace ReturnCode {
constexpr int Ok = 0;
constexpr int AlreadyExists = 1; // a Creator for a name the telephone holds
constexpr int BadRequest = 2;
constexpr int NotFound = 3;
constexpr int StorageFailed = 4;
constexpr int Unsupported = 5;
} // namespace ReturnCode

// A file announced by a Creator, filled by the "0001" frames that follow it.
struct PendingUpload {
    MediaKind kind = MediaKind::Ringtone;
    int type = 0;
    std::string name; // GBK
    std::string bytes;
    // The frames are still answered, so that the PC can finish, but the file is not kept.
    bool discard = false;
};

// What the telephone answers to one request.
struct Answer {
    json::Object reply; // the JSON answer, unless `raw` is set
    std::optional<std::string> raw; // a recording's bytes, sent as they are
    std::string summary; // one line for the log: what was done
    std::optional<PendingUpload> upload;
};

// The request's envelope as the telephone reads it.
struct RequestHead {
    std::string method;
    int type = -1;
    std::optional<double> session;
};

RequestHead ReadHead(const json::Object& request);

// Answers the requests of the program from the store and stores what they carry.
class RequestHandler {
public:
    explicit RequestHandler(PhoneStore& store) : store_(store) {}

    Answer Handle(const json::Object& request);
    // The answer of a refused request of resource `type`; `message` in UTF-8. It goes out in GBK,
    // except for pictures, whose page reads the telephone's texts as UTF-8.
    static json::Object Refusal(double session, int type, int code, const std::string& message);

private:
    Answer GetCount(const RequestHead& head);
    Answer Query(const RequestHead& head, const json::Object& data);
    Answer QuerySound(const RequestHead& head, int kind, const json::Object& data);
    Answer Create(const RequestHead& head, const json::Object& data);
    Answer Destroy(const RequestHead& head, const json::Object& data);
    json::Object DeviceInfo() const;

    PhoneStore& store_;
};

} // namespace Standin
