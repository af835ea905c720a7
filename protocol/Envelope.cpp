/*
 * Builds and reads the JSON forms of requests and records. Wide text becomes a json::String of
 * ANSI or UTF-8 bytes, and ints become json::Number. Head and WriteBatch assemble the request
 * envelope, which Write turns into the text sent to the telephone. Numbers read back pass through
 * TruncateToInt, so IntegerMember never yields a value outside int.
 */
#include "protocol/Envelope.h"

#include <climits>
#include <cmath>
#include <sstream>

#include "json/Writer.h"
#include "protocol/ProtocolConstants.h"
#include "util/StringOp.h"

namespace Data::Envelope {

json::String AnsiString(const std::wstring& text)
{
    return json::String(Util::Text::StringOp::FromUnicode(text));
}

json::String Utf8String(const std::wstring& text)
{
    return json::String(Util::Text::StringOp::ToUTF8(text));
}

std::wstring WideName(const char* name)
{
    // Each char becomes one wide character by value, so only ASCII names keep their meaning.
    return std::wstring(name, name + std::char_traits<char>::length(name));
}

json::Number Number(int value)
{
    return json::Number(static_cast<double>(value));
}

json::String TypeText(int type)
{
    return json::String(Util::Text::StringOp::FromIntU(type));
}

json::Object Head(json::String method, int type, int session, int id)
{
    json::Object request;
    request[Key::Method] = std::move(method);
    request[Key::Type] = TypeText(type);
    request[Key::Session] = Number(session);
    request[Key::Id] = Number(id);
    return request;
}

std::string Write(const json::Object& object)
{
    std::ostringstream out;
    json::Writer::Write(object, out);
    return out.str();
}

std::string WriteBatch(json::String method, int type, int session, json::Array children, bool isreset)
{
    json::Object request = Head(std::move(method), type, session, 0);
    json::Object data;
    // The count is the children's own size, so it always matches what is sent. Example: three
    // records give "count" 3.
    data[Key::Count] = Number(static_cast<int>(children.Size()));
    data[Key::IsReset] = Number(isreset ? 1 : 0);
    data[Key::Children] = std::move(children);
    request[Key::Data] = std::move(data);
    return Write(request);
}

// Worked cases: 41.9 gives 41, -7.9 gives -7, 3e9 gives INT_MAX, and NaN gives 0.
int TruncateToInt(double value)
{
    // A cast of a double outside the range of int is undefined; the telephone may send any number.
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (value <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(value);
}

const std::string& StringMember(const json::Object& object, const char* key)
{
    return object[key].As<json::String>().Value();
}

int IntegerMember(const json::Object& object, const char* key)
{
    return TruncateToInt(object[key].As<json::Number>().Value());
}

} // namespace Data::Envelope
