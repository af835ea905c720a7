#pragma once

#include <string>

#include "json/Elements.h"

// Helpers shared by the request classes and records to build and read their JSON forms.
namespace Data::Envelope {

// Wide text as ANSI code page (GBK) bytes, the encoding of cards and file names.
json::String AnsiString(const std::wstring& text);
json::String Utf8String(const std::wstring& text);
// A protocol name (ASCII) as the wide text a request keeps.
std::wstring WideName(const char* name);
json::Number Number(int value);
// A resource type as the decimal text a request carries in "type".
json::String TypeText(int type);
// "method", "type", "session" and "id", in that order: the head of every request but GetCount.
json::Object Head(json::String method, int type, int session, int id);
// The text form that goes to the telephone.
std::string Write(const json::Object& object);
// The text of a sync batch: the envelope of resource `type` with a "data" of count, reset flag
// and the records as children.
std::string WriteBatch(json::String method, int type, int session, json::Array children, bool isreset);
// A JSON number truncated toward zero, held to the range of int.
int TruncateToInt(double value);
// Const lookups that throw json::Exception for a missing key or another type.
const std::string& StringMember(const json::Object& object, const char* key);
int IntegerMember(const json::Object& object, const char* key);

} // namespace Data::Envelope
