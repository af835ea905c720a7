#include "app/records/calls/CallRecordIndex.h"

#include <algorithm>

#include "protocol/ProtocolConstants.h"
#include "util/StringOp.h"

namespace {

namespace Key = Data::CallKey;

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

} // namespace

void CallRecordIndex::Append(json::UnknownElement element, Record record)
{
    elements.push_back(std::move(element));
    records.push_back(std::move(record));
}

std::optional<json::UnknownElement> CallRecordIndex::Remove(const CallRecordInfo* record)
{
    if (!record)
        return std::nullopt;
    const auto found =
        std::find_if(records.begin(), records.end(), [record](const Record& listed) { return listed.get() == record; });
    if (found == records.end())
        return std::nullopt;
    const auto position = found - records.begin();
    json::UnknownElement element = elements[static_cast<std::size_t>(position)];
    elements.Erase(elements.Begin() + position);
    records.erase(found);
    return element;
}

void CallRecordIndex::Clear()
{
    elements.Clear();
    records.clear();
}

bool CallRecordIndex::Contains(const std::wstring& tel, const std::wstring& datetime, bool isRc) const
{
    // Compared as the GBK bytes the index holds, so no element has to be converted.
    const std::string telBytes = Util::Text::StringOp::FromUnicode(tel);
    const std::string timeBytes = Util::Text::StringOp::FromUnicode(datetime);
    return std::any_of(elements.begin(), elements.end(), [&](const json::UnknownElement& element) {
        if (!element.Is<json::Object>())
            return false;
        const json::Object& object = element.As<json::Object>();
        return BooleanEquals(object, Key::IsRc, isRc) && StringEquals(object, Key::Tel, telBytes) &&
            StringEquals(object, Key::DateTime, timeBytes);
    });
}
