#pragma once

#include <memory>
#include <string>

#include "json/Elements.h"

// One call record: the telephone's form of a call, and an element of the call-record index
// "thjl.dat". Strings are GBK in JSON, but for "rcPath", a local path, which is UTF-8 as every
// path of the program; wide here.
struct CallRecordInfo {
    std::wstring name;
    std::wstring tel;
    int type = 0;
    // Given by the telephone with each record; stored and written back, read nowhere.
    int chanel = 0;
    std::wstring datetime;
    int duration = 0;
    // 0 or 1: the call has recordings.
    int IsRc = 0;
    int rcCount = 0;
    // The record's index on the telephone, by which its recordings are asked for.
    int indexRecord = 0;
    // Local paths of the call's recording files, joined by ";".
    std::wstring rcPath;
};

// Reads the ten keys; throws json::Exception for a missing key or a value of another type.
std::unique_ptr<CallRecordInfo> CallRecordFromJson(const json::Object& object);
// The ten keys in the order the index keeps them.
json::Object CallRecordToJson(const CallRecordInfo& item);
