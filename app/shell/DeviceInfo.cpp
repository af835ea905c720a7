/*
 * Turns the "data" object of the device-information reply into the home page's label texts. String
 * members are converted from UTF-8, and integer members become decimals with "M" or "小时" appended
 * where a label needs a unit. The card and ring counts are also handed back as numbers through the
 * two out parameters.
 */
#include "app/shell/DeviceInfo.h"

#include "json/Elements.h"
#include "protocol/Envelope.h"
#include "protocol/ProtocolConstants.h"
#include "util/StringOp.h"

namespace {
namespace StringOp = Util::Text::StringOp;

// Numbers are truncated toward zero and kept inside the range of an int.
using Data::Envelope::IntegerMember;

std::wstring text(const json::Object& data, const char* key)
{
    return StringOp::FromUTF8(Data::Envelope::StringMember(data, key));
}

std::wstring decimal(int value)
{
    return StringOp::FromInt(value, 0, 0);
}

} // namespace

DeviceInfoTexts ReadDeviceInfo(const json::Object& data, int& cardCount, int& ringCount)
{
    DeviceInfoTexts texts;
    texts.serialNumber = text(data, Data::DeviceKey::SerialNumber);
    texts.softwareVersion = text(data, Data::DeviceKey::SoftwareVersion);
    // The suffix is appended to whatever decimal() returns for the member, so a free space of 512
    // shows as "512M" when decimal gives "512".
    texts.freeSpace = decimal(IntegerMember(data, Data::DeviceKey::FreeSpace)) + L"M";
    texts.totalSpace = decimal(IntegerMember(data, Data::DeviceKey::TotalSpace)) + L"M";
    // The integer goes to the caller's count first and is then formatted from that same value, so
    // the number and its text always agree.
    cardCount = IntegerMember(data, Data::DeviceKey::CardCount);
    texts.cardCount = decimal(cardCount);
    texts.callCount = decimal(IntegerMember(data, Data::DeviceKey::CallCount));
    ringCount = IntegerMember(data, Data::DeviceKey::RingCount);
    texts.ringCount = decimal(ringCount);
    texts.recordingTime = decimal(IntegerMember(data, Data::DeviceKey::RecordingTime)) + L"小时";
    texts.recordingCount = decimal(IntegerMember(data, Data::DeviceKey::RecordingCount));
    return texts;
}
