#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/records/calls/CallRecordInfo.h"
#include "json/Elements.h"

// The page's copy of "thjl.dat": its elements in order, each with the record listed from it (none
// for an element that is not listed), so a record finds its own entry again. An element that its
// record gives back exactly, as CallRecordToJson writes it, is not held twice: the record stands
// for it. Listed records are never changed, so what is saved stays what was read.
class CallRecordIndex {
public:
    using Record = std::shared_ptr<CallRecordInfo>;

    std::size_t Size() const { return entries.size(); }
    bool Empty() const { return entries.empty(); }

    // An element as read, with the record made of it.
    void Append(json::UnknownElement element, Record record = nullptr);
    // A record this program made: its element is the record's JSON form.
    void Append(Record record);
    // Removes the entry `record` was listed from and hands back its element; nothing when the
    // record has no entry.
    std::optional<json::UnknownElement> Remove(const CallRecordInfo* record);
    void Clear();

    // The element at a position as the file holds it.
    json::UnknownElement Element(std::size_t position) const;
    // The record listed from the element at a position; null when it is none.
    const Record& RecordAt(std::size_t position) const { return entries[position].record; }
    // The "rcPath" of the element at a position; empty when it has none.
    std::wstring RecordingPaths(std::size_t position) const;
    // The "rcPath" of an element; empty when it has none.
    static std::wstring RecordingPathsOf(const json::UnknownElement& element);

    // The duplicate test of the copies: whether any element, from the first on, has this number
    // and start time and the same recording flag. Elements without those members, or with
    // members of another type, do not match.
    bool Contains(const std::wstring& tel, const std::wstring& datetime, bool isRc) const;

private:
    struct Entry {
        Record record;
        // The element as read, when the record does not give it back.
        std::optional<json::UnknownElement> element;
    };
    std::vector<Entry> entries;
};
