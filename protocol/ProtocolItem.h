#pragma once

#include <memory>
#include <string>

#include "json/Elements.h"

// The request and response class family. Only the device requests do real work; the rest
// keeps the family's shape for callers that extend it.
namespace Data {

class ProtocolItem {
public:
    virtual ~ProtocolItem() = default;
};

class Response : public ProtocolItem {
public:
    int code = 0;
    std::wstring message;
    json::UnknownElement content;

    // No response kind is built from a reply yet.
    static const Response* Parse(const json::Object& reply);
};

class DeviceResponse : public Response {
public:
    int session = 0;
    std::wstring method;

    static const Response* Parse(const json::Object& reply);
};

class NoResponse : public DeviceResponse {};

class NetworkResponse : public Response {
public:
    static const Response* Parse(const json::Object& reply);
};

class Request : public ProtocolItem {
public:
    // The protocol method name ("getcount", "query.children", "create", "destroy").
    std::wstring method;
    // Carried along with the request; the exchange itself neither sets nor reads them.
    std::shared_ptr<Response> response;
    int status = 0;
    int flags = 0;

    virtual void Process();
    virtual json::Object Transfer();
    virtual const Response* ParseResponse(const json::Object& reply);
    virtual void Execute(const Response* result);
    virtual bool Revoke();
};

class NetworkRequest : public Request {};

} // namespace Data
