#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/records/calls/CallRecordInfo.h"
#include "json/Elements.h"

// The page's copy of "thjl.dat": the array of call-record objects, each with the record listed
// from it (none for an element that is not listed), so a record finds its own entry again.
class CallRecordIndex {
public:
    using Record = std::shared_ptr<CallRecordInfo>;

    const json::Array& Elements() const { return elements; }
    std::size_t Size() const { return elements.Size(); }
    bool Empty() const { return elements.Empty(); }

    void Append(json::UnknownElement element, Record record = nullptr);
    // Removes the entry `record` was listed from and hands back its element; nothing when the
    // record has no entry.
    std::optional<json::UnknownElement> Remove(const CallRecordInfo* record);
    void Clear();

    // The duplicate test of the copies: whether any element, from the first on, has this number
    // and start time and the same recording flag. Elements without those members, or with
    // members of another type, do not match.
    bool Contains(const std::wstring& tel, const std::wstring& datetime, bool isRc) const;

private:
    json::Array elements;
    std::vector<Record> records;
};
