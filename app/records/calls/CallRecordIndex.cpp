/*
 * Holds the index's entries in file order, each a shared record and, only when that record cannot
 * reproduce it, the element as read. Append with an element compares the record's JSON form with
 * the element and drops the element when they match exactly; Element and RecordingPaths then
 * rebuild from the record. Remove finds an entry by record address and builds its element before
 * erasing it. Contains tests record-only entries by their wide fields and held elements by their
 * members.
 */
#include "app/records/calls/CallRecordIndex.h"

#include <algorithm>
#include <cmath>

#include "protocol/ProtocolConstants.h"
#include "util/StringOp.h"

namespace {

namespace Key = Data::CallKey;

// True only when the member exists, is a JSON string and its bytes equal `expected`; a member of
// another type never matches.
bool StringEquals(const json::Object& object, const char* key, const std::string& expected)
{
    const auto member = object.Find(key);
    return member != object.End() && member->element.Is<json::String>() &&
        member->element.As<json::String>().Value() == expected;
}

bool BooleanEquals(const json::Object& object, const char* key, bool expected)
{
    const auto member = object.Find(key);
    return member != object.End() && member->element.Is<json::Boolean>() &&
        member->element.As<json::Boolean>().Value() == expected;
}

// Whether the record's JSON form writes the element's very text: the same members in the same
// order with equal values (a -0 equals 0 but is written otherwise).
bool GivesBack(const CallRecordInfo& record, const json::UnknownElement& element)
{
    // The record's form is built anew on each call, and a non-object element such as an array is
    // always held as read.
    if (!element.Is<json::Object>() || !(CallRecordToJson(record) == element.As<json::Object>()))
        return false;
    // Any number with its sign bit set keeps the element; that covers -0 and also ordinary
    // negatives such as -5.
    return std::none_of(
        element.As<json::Object>().begin(), element.As<json::Object>().end(), [](const json::Object::Member& member) {
            return member.element.Is<json::Number>() && std::signbit(member.element.As<json::Number>().Value());
        });
}

} // namespace

void CallRecordIndex::Append(json::UnknownElement element, Record record)
{
    // A null record always keeps its element, since there is nothing to rebuild it from.
    if (record && GivesBack(*record, element))
        entries.push_back({std::move(record), std::nullopt});
    else
        entries.push_back({std::move(record), std::move(element)});
}

void CallRecordIndex::Append(Record record)
{
    entries.push_back({std::move(record), std::nullopt});
}

std::optional<json::UnknownElement> CallRecordIndex::Remove(const CallRecordInfo* record)
{
    if (!record)
        return std::nullopt;
    // Matches by address: a record equal in every field but held in another allocation is not
    // found.
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [record](const Entry& entry) { return entry.record.get() == record; });
    if (found == entries.end())
        return std::nullopt;
    // The element is taken while `found` is still valid; after the erase its entry is gone.
    json::UnknownElement element = Element(static_cast<std::size_t>(found - entries.begin()));
    entries.erase(found);
    return element;
}

void CallRecordIndex::Clear()
{
    entries.clear();
}

json::UnknownElement CallRecordIndex::Element(std::size_t position) const
{
    // at() throws std::out_of_range past the end, unlike RecordAt, which indexes unchecked.
    const Entry& entry = entries.at(position);
    return entry.element ? *entry.element : json::UnknownElement(CallRecordToJson(*entry.record));
}

std::wstring CallRecordIndex::RecordingPaths(std::size_t position) const
{
    const Entry& entry = entries.at(position);
    // A held element wins, so the path reported is the one the file holds even if it differs from
    // the record's.
    return entry.element ? RecordingPathsOf(*entry.element) : entry.record->rcPath;
}

std::wstring CallRecordIndex::RecordingPathsOf(const json::UnknownElement& element)
{
    if (!element.Is<json::Object>())
        return {};
    const json::Object& object = element.As<json::Object>();
    const auto paths = object.Find(Key::RcPath);
    if (paths == object.End() || !paths->element.Is<json::String>())
        return {};
    // The path is stored as UTF-8, so it is decoded from UTF-8 rather than GBK.
    return Util::Text::StringOp::FromUTF8(paths->element.As<json::String>().Value());
}

bool CallRecordIndex::Contains(const std::wstring& tel, const std::wstring& datetime, bool isRc) const
{
    // Elements are compared as the GBK bytes they hold, so none has to be converted.
    const std::string telBytes = Util::Text::StringOp::FromUnicode(tel);
    const std::string timeBytes = Util::Text::StringOp::FromUnicode(datetime);
    return std::any_of(entries.begin(), entries.end(), [&](const Entry& entry) {
        if (!entry.element)
            return (entry.record->IsRc != 0) == isRc && entry.record->tel == tel && entry.record->datetime == datetime;
        // A held element that is not an object, such as an array, never counts as a duplicate.
        if (!entry.element->Is<json::Object>())
            return false;
        const json::Object& object = entry.element->As<json::Object>();
        return BooleanEquals(object, Key::IsRc, isRc) && StringEquals(object, Key::Tel, telBytes) &&
            StringEquals(object, Key::DateTime, timeBytes);
    });
}
