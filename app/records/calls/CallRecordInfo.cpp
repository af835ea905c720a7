/*
 * Converts between a call record and its JSON object in the index: name, number and time travel as
 * GBK bytes, the recording path as UTF-8. Reading takes each member by key through the envelope
 * helpers; writing builds the ten members in one fixed order, which the index's exact comparison
 * of an element with a record's form depends on.
 */
#include "app/records/calls/CallRecordInfo.h"

#include "protocol/Envelope.h"
#include "protocol/ProtocolConstants.h"
#include "util/StringOp.h"

namespace {

namespace Key = Data::CallKey;
using Data::Envelope::IntegerMember;
using Data::Envelope::StringMember;
using Util::Text::StringOp::FromUnicode;
using Util::Text::StringOp::FromUTF8;
using Util::Text::StringOp::ToUnicode;
using Util::Text::StringOp::ToUTF8;

std::wstring Text(const json::Object& object, const char* key)
{
    return ToUnicode(StringMember(object, key));
}

// Every integer goes out as a JSON double; an int converts to double without loss.
json::Number Number(int value)
{
    return json::Number(static_cast<double>(value));
}

} // namespace

std::unique_ptr<CallRecordInfo> CallRecordFromJson(const json::Object& object)
{
    auto item = std::make_unique<CallRecordInfo>();
    item->name = Text(object, Key::Name);
    item->tel = Text(object, Key::Tel);
    item->datetime = Text(object, Key::DateTime);
    item->duration = IntegerMember(object, Key::Duration);
    item->type = IntegerMember(object, Key::Type);
    item->chanel = IntegerMember(object, Key::Chanel);
    item->rcCount = IntegerMember(object, Key::RcCount);
    item->indexRecord = IntegerMember(object, Key::IndexRecord);
    // The flag is a JSON boolean in the file and kept here as 0 or 1.
    item->IsRc = object[Key::IsRc].As<json::Boolean>().Value() ? 1 : 0;
    // A local path: UTF-8, which loses nothing, unlike GBK.
    item->rcPath = FromUTF8(StringMember(object, Key::RcPath));
    return item;
}

json::Object CallRecordToJson(const CallRecordInfo& item)
{
    return json::Object{
        {Key::Name, json::String(FromUnicode(item.name))},
        {Key::Tel, json::String(FromUnicode(item.tel))},
        {Key::DateTime, json::String(FromUnicode(item.datetime))},
        {Key::Duration, Number(item.duration)},
        {Key::Type, Number(item.type)},
        {Key::Chanel, Number(item.chanel)},
        {Key::IsRc, json::Boolean(item.IsRc != 0)},
        {Key::RcCount, Number(item.rcCount)},
        {Key::IndexRecord, Number(item.indexRecord)},
        {Key::RcPath, json::String(ToUTF8(item.rcPath))},
    };
}
