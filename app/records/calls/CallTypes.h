#pragma once

#include <optional>

// Call types as the lists and the CSV files name them.
namespace CallRecords {

// "已拨", "已接", "未接" (two codes), "留言" or "本地"; null for a type outside 0 to 5.
const wchar_t* CallTypeName(int type);

// The CSV files besides "thjl.csv", one per call type; missed calls share one.
enum class TypeFile { CallIn, CallOut, LeaveWord, Missing, LocalRecord };
std::optional<TypeFile> TypeFileOf(int type);

} // namespace CallRecords
