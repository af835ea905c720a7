#include "standin/RecordJson.h"

#include <cmath>
#include <limits>

namespace Standin::RecordJson {
namespace {

const std::string& Text(const json::Object& object, const char* key)
{
    return object[key].As<json::String>().Value();
}

int Int(const json::Object& object, const char* key)
{
    const double value = object[key].As<json::Number>().Value();
    if (!(std::fabs(value) < static_cast<double>(std::numeric_limits<int>::max())))
        throw json::Exception(std::string("Number out of range: ") + key);
    return static_cast<int>(value);
}

json::Number Num(int value)
{
    return json::Number(value);
}

} // namespace

int IntOr(const json::Object& object, const char* key, int fallback)
{
    const auto member = object.Find(key);
    if (member == object.End() || !member->element.Is<json::Number>())
        return fallback;
    const double value = member->element.As<json::Number>().Value();
    if (!(std::fabs(value) < static_cast<double>(std::numeric_limits<int>::max())))
        return fallback;
    return static_cast<int>(value);
}

json::Object FromCard(const Card& card)
{
    return json::Object{{"name", json::String(card.name)},
                        {"pyt", json::String(card.pyt)},
                        {"tel", json::String(card.tel)},
                        {"type", Num(card.type)}};
}

Card ToCard(const json::Object& object)
{
    Card card;
    card.name = Text(object, "name");
    card.pyt = Text(object, "pyt");
    card.tel = Text(object, "tel");
    card.type = Int(object, "type");
    return card;
}

json::Object FromEntry(const DirectoryEntry& entry)
{
    return json::Object{{"name", json::String(entry.name)},
                        {"mobilestelephone", json::String(entry.mobilestelephone)},
                        {"mobilestelephone2", json::String(entry.mobilestelephone2)},
                        {"workstelephone", json::String(entry.workstelephone)},
                        {"workstelephone2", json::String(entry.workstelephone2)},
                        {"department1", json::String(entry.department1)},
                        {"department2", json::String(entry.department2)},
                        {"department3", json::String(entry.department3)},
                        {"duty", json::String(entry.duty)}};
}

DirectoryEntry ToEntry(const json::Object& object)
{
    DirectoryEntry entry;
    entry.name = Text(object, "name");
    entry.mobilestelephone = Text(object, "mobilestelephone");
    entry.mobilestelephone2 = Text(object, "mobilestelephone2");
    entry.workstelephone = Text(object, "workstelephone");
    entry.workstelephone2 = Text(object, "workstelephone2");
    entry.duty = Text(object, "duty");
    entry.department1 = Text(object, "department1");
    entry.department2 = Text(object, "department2");
    entry.department3 = Text(object, "department3");
    return entry;
}

json::Object FromCallForReply(const CallRecord& record)
{
    // The telephone knows no path on the PC: "rcPath" stays empty.
    return json::Object{{"name", json::String(record.name)},
                        {"tel", json::String(record.tel)},
                        {"datetime", json::String(record.datetime)},
                        {"duration", Num(record.duration)},
                        {"type", Num(record.type)},
                        {"chanel", Num(record.chanel)},
                        {"IsRc", json::Boolean(!record.recordings.empty())},
                        {"rcCount", Num(static_cast<int>(record.recordings.size()))},
                        {"indexRecord", Num(record.indexRecord)},
                        {"rcPath", json::String()}};
}

json::Object FromCallForStore(const CallRecord& record)
{
    json::Array recordings;
    for (const Recording& recording : record.recordings)
        recordings.push_back(
            json::Object{{"path", json::String(recording.path)}, {"duration", Num(recording.duration)}});
    return json::Object{{"name", json::String(record.name)},
                        {"tel", json::String(record.tel)},
                        {"datetime", json::String(record.datetime)},
                        {"duration", Num(record.duration)},
                        {"type", Num(record.type)},
                        {"chanel", Num(record.chanel)},
                        {"indexRecord", Num(record.indexRecord)},
                        {"recordings", recordings}};
}

CallRecord ToCallFromStore(const json::Object& object)
{
    CallRecord record;
    record.name = Text(object, "name");
    record.tel = Text(object, "tel");
    record.datetime = Text(object, "datetime");
    record.duration = Int(object, "duration");
    record.type = Int(object, "type");
    record.chanel = Int(object, "chanel");
    record.indexRecord = Int(object, "indexRecord");
    for (const json::UnknownElement& element : object["recordings"].As<json::Array>()) {
        const json::Object& recording = element;
        record.recordings.push_back({Text(recording, "path"), Int(recording, "duration")});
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
    return DeviceFacts{Text(object, "serialnum"), Text(object, "softversion"), Int(object, "totalspace")};
}

} // namespace Standin::RecordJson
