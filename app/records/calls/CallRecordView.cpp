/*
 * Implements the call-record page's list logic on single records: labels, the type filter, search,
 * sort order, and splitting a record's recording paths into rows. Each function reads only the
 * record or string it is given.
 */
#include "app/records/calls/CallRecordView.h"

#include "app/records/calls/CallTypes.h"
#include "protocol/ProtocolConstants.h"
#include "util/StringOp.h"

namespace CallRecords {
namespace {

namespace CallType = Data::CallType;

constexpr std::size_t kStartLength = 19;

// Both missed codes share MissedCalls; the local-recording code and unknown codes fall to
// AllCalls, which PassesTypeFilter accepts only when the filter itself is AllCalls.
int FilterValue(int type)
{
    switch (type) {
    case CallType::Dialled: return DialledCalls;
    case CallType::Received: return ReceivedCalls;
    case CallType::Missed:
    case CallType::MissedOther: return MissedCalls;
    case CallType::VoiceMessage: return VoiceMessages;
    default: return AllCalls;
    }
}

template <class Key>
bool Ordered(bool ascending, const Key& a, const Key& b)
{
    // Descending swaps the operands rather than negating the result, so equal keys compare false
    // both ways and the order stays strict for sorting.
    return ascending ? a < b : b < a;
}

} // namespace

std::wstring RecordLabel(const CallRecordInfo& record)
{
    std::wstring label = record.name.empty() ? record.tel : record.name;
    // Types above the voice-message code, such as local recordings, get no tag; a negative type
    // passes this test but has no name, so it gets "[]".
    if (record.type <= CallType::VoiceMessage) {
        const wchar_t* tag = CallTypeName(record.type);
        label += L"[" + std::wstring(tag ? tag : L"") + L"]";
    }
    return label;
}

bool PassesTypeFilter(const CallRecordInfo& record, int filter)
{
    return filter == AllCalls || FilterValue(record.type) == filter;
}

bool MatchesSearch(const CallRecordInfo& record, int field, const std::wstring& text)
{
    const bool inName = record.name.find(text) != std::wstring::npos;
    const bool inNumber = record.tel.find(text) != std::wstring::npos;
    // An empty text matches every record in every field, since find and starts_with both succeed
    // on it.
    const bool timeBegins = record.datetime.starts_with(text);
    switch (field) {
    case AllFields: return inName || inNumber || timeBegins;
    case ContactField: return inName;
    case NumberField: return inNumber;
    case TimeField: return timeBegins;
    // An unknown field matches nothing.
    default: return false;
    }
}

bool CompareRecords(int column, bool ascending, const CallRecordInfo& a, const CallRecordInfo& b)
{
    switch (column) {
    case 0: return Ordered(ascending, a.tel, b.tel);
    case 1: return Ordered(ascending, a.datetime, b.datetime);
    case 2: return Ordered(ascending, a.duration, b.duration);
    case 3: return Ordered(ascending, a.IsRc != 0, b.IsRc != 0);
    // An unknown column compares false both ways, leaving all records equivalent.
    default: return false;
    }
}

std::vector<std::wstring> SplitRecordingPaths(const std::wstring& rcPath)
{
    std::vector<std::wstring> paths;
    for (std::wstring& piece : Util::Text::StringOp::Split(rcPath, std::wstring(L";"))) {
        if (!piece.empty())
            paths.push_back(std::move(piece));
    }
    return paths;
}

std::vector<LocalFileRow> LocalFileRows(const std::wstring& rcPath)
{
    std::vector<LocalFileRow> rows;
    for (const std::wstring& piece : SplitRecordingPaths(rcPath)) {
        const std::wstring file = Util::Text::StringOp::GetFileName(piece);
        // The whole path is searched, not just the file name, so an "@" in a folder counts when
        // the file name has none.
        const std::size_t at = piece.rfind(static_cast<wchar_t>(Data::RecordingName::DurationMark));
        // A file name shorter than 19 characters is kept whole; e.g.
        // ".../2015-03-05_10-00-00_123-in.mp3@42" gives start "2015-03-05_10-00-00" and length
        // "42".
        rows.push_back({file.substr(0, kStartLength), at == std::wstring::npos ? L"0" : piece.substr(at + 1), file});
    }
    return rows;
}

} // namespace CallRecords
