/*
 * Parses the telephone's recording names into their parts and builds a call record from them.
 * ParseRecordingName finds the last "@", "$" and "&" and reads the duration and record index as
 * decimals. It then takes the file name from the part before "@" and cuts the time, number and tag
 * out of it at fixed offsets. It stops at the first failed check, leaving the name partly filled.
 * CallTypeOfTag maps the tag, and RecordFromName makes a record of a name whose type is known.
 */
#include "app/records/calls/RecordingName.h"

#include "protocol/ProtocolConstants.h"
#include "util/StringOp.h"

namespace CallRecords {
namespace {

namespace Mark = Data::RecordingName;
namespace CallType = Data::CallType;

const std::wstring kSoundEnding = L".mp3";
// "YYYY-MM-DD_hh-mm-ss" and the "_" after it: the number starts behind them.
constexpr std::size_t kTimeLength = 19;
constexpr std::size_t kNumberStart = 20;

// A non-empty run of decimal digits that fits an int.
std::optional<int> Decimal(const std::wstring& text)
{
    // At most nine digits keeps the value below 10^9, so it cannot overflow an int; "0042" gives
    // 42.
    if (text.empty() || text.size() > 9)
        return std::nullopt;
    int value = 0;
    for (const wchar_t c : text) {
        if (c < L'0' || c > L'9')
            return std::nullopt;
        value = value * 10 + (c - L'0');
    }
    return value;
}

std::wstring Wide(const char* text)
{
    return Util::Text::StringOp::FromUTF8(text);
}

} // namespace

RecordingPaths SplitRecordingName(const std::wstring& name)
{
    RecordingPaths paths;
    const std::size_t at = name.rfind(static_cast<wchar_t>(Mark::DurationMark));
    if (at != std::wstring::npos)
        paths.devicePath = name.substr(0, at);
    // Without an "@" the device path stays empty, and so does the file name.
    paths.fileName = Util::Text::StringOp::GetFileName(paths.devicePath);
    return paths;
}

std::optional<std::wstring> NormalizeRecordTime(const std::wstring& text)
{
    if (text.size() < kTimeLength)
        return std::nullopt;
    std::wstring time = text.substr(0, kTimeLength);
    // Positions 10, 13 and 16 are the separators: "2015-03-05_10-00-00" becomes "2015-03-05
    // 10:00:00". The digits themselves are not checked.
    time[10] = L' ';
    time[13] = L':';
    time[16] = L':';
    return time;
}

ParsedName ParseRecordingName(const std::wstring& text)
{
    ParsedName parsed;
    // Found anywhere in the text, not only at the end of the file name; the file name is checked
    // again below.
    if (text.find(kSoundEnding) == std::wstring::npos) {
        parsed.problem = NameProblem::NoSound;
        return parsed;
    }
    parsed.problem = NameProblem::Malformed;
    RecordingName& name = parsed.name;
    const std::size_t at = text.rfind(static_cast<wchar_t>(Mark::DurationMark));
    const std::size_t dollar = text.rfind(static_cast<wchar_t>(Mark::ContactMark));
    const std::size_t amp = text.rfind(static_cast<wchar_t>(Mark::IndexMark));
    // The marks must run "@", "$", "&", each the last of its kind, so a contact that holds an "@"
    // makes the name Malformed.
    if (at == std::wstring::npos || dollar == std::wstring::npos || amp == std::wstring::npos || !(at < dollar) ||
        !(dollar < amp))
        return parsed;
    const std::optional<int> duration = Decimal(text.substr(at + 1, dollar - at - 1));
    const std::optional<int> recordIndex = Decimal(text.substr(amp + 1));
    if (!duration || !recordIndex)
        return parsed;
    name.duration = *duration;
    name.recordIndex = *recordIndex;
    name.contact = text.substr(dollar + 1, amp - dollar - 1);

    name.paths = SplitRecordingName(text);
    const std::wstring& file = name.paths.fileName;
    const std::size_t sound = file.find(kSoundEnding);
    if (sound == std::wstring::npos)
        return parsed;
    // "-in" has two letters, the other tags three.
    const std::size_t tagLength = sound >= 3 && file[sound - 3] == L'-' ? 2 : 3;
    // This leaves room for the "-" before the tag, though the number may be empty; with "in" the
    // ".mp3" must start at 23 or later. It also ensures 19 characters, so the time below always
    // has a value.
    if (sound < kNumberStart + 1 + tagLength)
        return parsed;
    name.startTime = *NormalizeRecordTime(file);
    name.tag = file.substr(sound - tagLength, tagLength);
    name.number = file.substr(kNumberStart, sound - tagLength - 1 - kNumberStart);
    // Both None and UnknownTag leave every field of the name filled.
    parsed.problem = CallTypeOfTag(name.tag) ? NameProblem::None : NameProblem::UnknownTag;
    return parsed;
}

std::optional<int> CallTypeOfTag(const std::wstring& tag)
{
    if (tag == Wide(Mark::DialledTag))
        return CallType::Dialled;
    if (tag == Wide(Mark::ReceivedTag))
        return CallType::Received;
    if (tag == Wide(Mark::VoiceMessageTag))
        return CallType::VoiceMessage;
    if (tag == Wide(Mark::LocalTag))
        return CallType::LocalRecording;
    return std::nullopt;
}

CallRecordInfo RecordFromName(const RecordingName& name, int type)
{
    CallRecordInfo record;
    record.duration = name.duration;
    record.name = name.contact;
    record.indexRecord = name.recordIndex;
    record.datetime = name.startTime;
    record.type = type;
    if (type == CallType::LocalRecording)
        record.name = name.paths.fileName;
    else
        record.tel = name.number;
    // chanel keeps its default of 0.
    record.IsRc = 1;
    record.rcCount = 1;
    return record;
}

} // namespace CallRecords
