/*
 * Converts cards, directory entries, call records and device facts to and from JSON objects.
 * Strings are read with StringMember, and numbers are read with a checked truncation to int. Call
 * records have two forms built on the same six fields. The reply form sums up recordings as a flag
 * and a count. The store form keeps each recording's path and duration, so ToCallFromStore can
 * read them back.
 */
#include "standin/RecordJson.h"

#include <cmath>
#include <limits>
#include <utility>

#include "protocol/Envelope.h"
#include "protocol/ProtocolConstants.h"

namespace Standin::RecordJson {
namespace {

using Data::Envelope::StringMember;

int Int(const json::Object& object, const char* key)
{
    const double value = object[key].As<json::Number>().Value();
    // Values are truncated toward zero, so 3.9 gives 3 and -2.7 gives -2. A magnitude of INT_MAX
    // or more throws instead of converting, and so does NaN, because it fails the comparison.
    if (!(std::fabs(value) < static_cast<double>(std::numeric_limits<int>::max())))
        throw json::Exception(std::string("Number out of range: ") + key);
    return static_cast<int>(value);
}

json::Number Num(int value)
{
    return json::Number(value);
}

namespace CardKey = Data::CardKey;
namespace EntryKey = Data::EntryKey;
namespace CallKey = Data::CallKey;

// Keys the data folder adds to a stored call record.
namespace StoreKey {
constexpr const char* Recordings = "recordings";
constexpr const char* Path = "path";
} // namespace StoreKey

// The members a call record has in every form, in the telephone's order.
json::Object CallFields(const CallRecord& record)
{
    return json::Object{{CallKey::Name, json::String(record.name)},
                        {CallKey::Tel, json::String(record.tel)},
                        {CallKey::DateTime, json::String(record.datetime)},
                        {CallKey::Duration, Num(record.duration)},
                        {CallKey::Type, Num(record.type)},
                        {CallKey::Chanel, Num(record.chanel)}};
}

} // namespace

int IntOr(const json::Object& object, const char* key, int fallback)
{
    const auto member = object.Find(key);
    // A missing member, a member of another type, or a value out of int range (NaN included) all
    // give `fallback`; unlike Int, this path never throws.
    if (member == object.End() || !member->element.Is<json::Number>())
        return fallback;
    const double value = member->element.As<json::Number>().Value();
    if (!(std::fabs(value) < static_cast<double>(std::numeric_limits<int>::max())))
        return fallback;
    return static_cast<int>(value);
}

json::Object FromCard(const Card& card)
{
    return json::Object{{CardKey::Name, json::String(card.name)},
                        {CardKey::Pyt, json::String(card.pyt)},
                        {CardKey::Tel, json::String(card.tel)},
                        {CardKey::Type, Num(card.type)}};
}

Card ToCard(const json::Object& object)
{
    Card card;
    card.name = StringMember(object, CardKey::Name);
    card.pyt = StringMember(object, CardKey::Pyt);
    card.tel = StringMember(object, CardKey::Tel);
    card.type = Int(object, CardKey::Type);
    return card;
}

json::Object FromEntry(const DirectoryEntry& entry)
{
    json::Object object;
    // Each member pointer in Fields names one string of the entry, so the object gets one string
    // per field, in Fields order.
    for (const auto& [key, member] : EntryKey::Fields<DirectoryEntry>)
        object[key] = json::String(entry.*member);
    return object;
}

DirectoryEntry ToEntry(const json::Object& object)
{
    DirectoryEntry entry;
    // Members are read in MemberOrder, which lists positions in Fields, so reading order can
    // differ from the order in which FromEntry writes them.
    for (const std::size_t position : EntryKey::MemberOrder) {
        const auto& [key, member] = EntryKey::Fields<DirectoryEntry>[position];
        entry.*member = StringMember(object, key);
    }
    return entry;
}

json::Object FromCallForReply(const CallRecord& record)
{
    json::Object object = CallFields(record);
    // IsRc and RcCount are worked out from the recordings list: a record with two recordings sends
    // true and 2, and one with none sends false and 0.
    object[CallKey::IsRc] = json::Boolean(!record.recordings.empty());
    object[CallKey::RcCount] = Num(static_cast<int>(record.recordings.size()));
    object[CallKey::IndexRecord] = Num(record.indexRecord);
    // rcPath is always present in the reply form, empty when the record has none.
    object[CallKey::RcPath] = json::String(record.rcPath);
    return object;
}

json::Object FromCallForStore(const CallRecord& record)
{
    json::Array recordings;
    for (const Recording& recording : record.recordings)
        recordings.push_back(
            json::Object{{StoreKey::Path, json::String(recording.path)}, {CallKey::Duration, Num(recording.duration)}});
    json::Object object = CallFields(record);
    object[CallKey::IndexRecord] = Num(record.indexRecord);
    object[StoreKey::Recordings] = recordings;
    // The store form writes rcPath only when it is set, and ToCallFromStore reads it only when the
    // key is present, so an empty rcPath comes back empty.
    if (!record.rcPath.empty())
        object[CallKey::RcPath] = json::String(record.rcPath);
    return object;
}

CallRecord ToCallFromStore(const json::Object& object)
{
    CallRecord record;
    record.name = StringMember(object, CallKey::Name);
    record.tel = StringMember(object, CallKey::Tel);
    record.datetime = StringMember(object, CallKey::DateTime);
    record.duration = Int(object, CallKey::Duration);
    record.type = Int(object, CallKey::Type);
    record.chanel = Int(object, CallKey::Chanel);
    record.indexRecord = Int(object, CallKey::IndexRecord);
    if (object.Find(CallKey::RcPath) != object.End())
        record.rcPath = StringMember(object, CallKey::RcPath);
    // Each stored recording is read as an object with a path and a duration, and the recordings
    // keep their stored order.
    for (const json::UnknownElement& element : object[StoreKey::Recordings].As<json::Array>()) {
        const json::Object& recording = element;
        record.recordings.push_back({StringMember(recording, StoreKey::Path), Int(recording, CallKey::Duration)});
    }
    return record;
}

json::Object FromFacts(const DeviceFacts& facts)
{
    return json::Object{{"serialnum", json::String(facts.serialnum)},
                        {"softversion", json::String(facts.softversion)},
                        {"totalspace", Num(facts.totalspace)}};
}

DeviceFacts ToFacts(const json::Object& object)
{
    // The three keys are literals that must match those written by FromFacts.
    return DeviceFacts{StringMember(object, "serialnum"), StringMember(object, "softversion"),
                       Int(object, "totalspace")};
}

} // namespace Standin::RecordJson
