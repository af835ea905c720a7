#pragma once

#include "json/Elements.h"
#include "standin/Records.h"

// JSON forms of the telephone's records. The readers throw json::Exception on a missing key or a
// value of another type.
namespace Standin::RecordJson {

// The card as it travels: "name", "pyt", "tel" strings and "type" a number.
json::Object FromCard(const Card& card);
Card ToCard(const json::Object& object);

// The entry as it travels: nine strings, "duty" last.
json::Object FromEntry(const DirectoryEntry& entry);
DirectoryEntry ToEntry(const json::Object& object);

// The record as a reply lists it: the ten keys the program reads, "IsRc" a boolean.
json::Object FromCallForReply(const CallRecord& record);
// The record as the data folder keeps it, with its recordings.
json::Object FromCallForStore(const CallRecord& record);
CallRecord ToCallFromStore(const json::Object& object);

json::Object FromFacts(const DeviceFacts& facts);
DeviceFacts ToFacts(const json::Object& object);

// A number member truncated toward zero; `fallback` when it is missing or not a number.
int IntOr(const json::Object& object, const char* key, int fallback);

} // namespace Standin::RecordJson
