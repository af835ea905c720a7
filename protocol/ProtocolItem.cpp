/*
 * Gives the base request and response members empty default bodies: the Parse functions and
 * ParseResponse return null, Transfer returns an empty object and Revoke returns false, while
 * Process and Execute do nothing.
 */
#include "protocol/ProtocolItem.h"

namespace Data {

const Response* Response::Parse(const json::Object&)
{
    return nullptr;
}

const Response* DeviceResponse::Parse(const json::Object&)
{
    return nullptr;
}

const Response* NetworkResponse::Parse(const json::Object&)
{
    return nullptr;
}

void Request::Process()
{}

json::Object Request::Transfer()
{
    return {};
}

const Response* Request::ParseResponse(const json::Object&)
{
    return nullptr;
}

void Request::Execute(const Response*)
{}

bool Request::Revoke()
{
    return false;
}

} // namespace Data
