/*
 * Builds the JSON text that each of five device requests sends. Each constructor stores the
 * protocol method name. Each serialize_ fills a message head with method, type, session and id,
 * adds a data object where the request needs one, and writes the text with Envelope::Write. Before
 * returning, it sets the reply mode s_rawReply_, which is 1 only when a recording file's bytes are
 * expected back.
 */
#include "protocol/Requests.h"

#include "protocol/Envelope.h"
#include "protocol/ProtocolConstants.h"
#include "util/StringOp.h"

namespace Data {

using Envelope::AnsiString;
using Envelope::Number;
using Envelope::WideName;

namespace {

// The head of a request whose method name travels in the ANSI code page.
json::Object Head(const std::wstring& method, int type, int session, int id)
{
    return Envelope::Head(AnsiString(method), type, session, id);
}

json::Object NamedItem(const std::wstring& method, int type, int session, const std::wstring& name)
{
    // Id 0 and a data object holding only the item's name: Creator and Destroy differ only in the
    // method name.
    json::Object request = Head(method, type, session, 0);
    json::Object data;
    data[Key::Name] = AnsiString(name);
    request[Key::Data] = data;
    return request;
}

} // namespace

Creator::Creator(int type) : type(type)
{
    method = WideName(Method::Create);
}

std::string Creator::serialize_() const
{
    // The reply to an announced upload is read as JSON, so the raw reply mode is switched off.
    s_rawReply_ = 0;
    return Envelope::Write(NamedItem(method, type, session, name));
}

Destroy::Destroy(int type) : type(type)
{
    method = WideName(Method::Destroy);
}

std::string Destroy::serialize_() const
{
    s_rawReply_ = 0;
    return Envelope::Write(NamedItem(method, type, session, name));
}

GetCount::GetCount(int type) : type(type)
{
    method = WideName(Method::GetCount);
}

// Unlike the other requests, the head is built field by field here, the type goes as text through
// Envelope::TypeText, and no data object follows.
std::string GetCount::serialize_() const
{
    json::Object request;
    request[Key::Method] = AnsiString(method);
    request[Key::Session] = Number(session);
    request[Key::Id] = Number(0);
    request[Key::Type] = Envelope::TypeText(type);
    s_rawReply_ = 0;
    return Envelope::Write(request);
}

Query::Query(int type, int begin, int count) : type(type), begin(begin), count(count)
{
    method = WideName(Method::QueryChildren);
}

// The third argument is ignored and `begin` keeps its value, so a call query reads from where the
// earlier window began.
void Query::QueryCall(int newType, int newCalltype, int, int newCount)
{
    type = newType;
    calltype = newCalltype;
    count = newCount;
    method = WideName(Method::QueryChildren);
}

std::string Query::serialize_() const
{
    json::Object request = Head(method, type, session, 0);
    json::Object data;
    data[Key::Begin] = Number(begin);
    data[Key::Count] = Number(count);
    data[Key::CallType] = Number(calltype);
    request[Key::Data] = data;
    s_rawReply_ = 0;
    return Envelope::Write(request);
}

QuerySound::QuerySound(QuerySoundType kind) : kind(kind)
{
    method = WideName(Method::QueryChildren);
}

std::string QuerySound::serialize_() const
{
    // The kind of sound query travels as the head's id, and the resource is always the recording
    // list, whatever type the caller has in mind.
    json::Object request = Head(method, ResourceType::Recordings, session, kind);
    json::Object data;
    switch (kind) {
    case SoundFile:
        data[Key::Name] = AnsiString(name);
        s_rawReply_ = 1;
        break;
    case SoundsOfRecord:
    case SoundAtIndex:
        // The index is read from `name` as base-10 digits, so the name L"12" gives 12.
        data[Key::IndexRecord] = Number(Util::Text::StringOp::ToInt(name, 10));
        data[Key::RcCount] = Number(rcCount);
        s_rawReply_ = 0;
        break;
    default:
        // Kinds the telephone does not know leave the reply mode as the last request set it.
        break;
    }
    request[Key::Data] = data;
    return Envelope::Write(request);
}

} // namespace Data
