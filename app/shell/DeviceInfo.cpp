#include "app/shell/DeviceInfo.h"

#include <algorithm>
#include <cmath>

#include "json/Elements.h"
#include "protocol/ProtocolConstants.h"
#include "util/StringOp.h"

namespace {
namespace StringOp = Util::Text::StringOp;

// Truncated toward zero; the telephone's value is kept inside the range of an int.
int number(const json::Object& data, const char* key)
{
    const double value = static_cast<const json::Number&>(data[key]).Value();
    if (std::isnan(value))
        return 0;
    return static_cast<int>(std::clamp(std::trunc(value), -2147483648.0, 2147483647.0));
}

std::wstring text(const json::Object& data, const char* key)
{
    return StringOp::FromUTF8(static_cast<const json::String&>(data[key]).Value());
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
    texts.freeSpace = decimal(number(data, Data::DeviceKey::FreeSpace)) + L"M";
    texts.totalSpace = decimal(number(data, Data::DeviceKey::TotalSpace)) + L"M";
    cardCount = number(data, Data::DeviceKey::CardCount);
    texts.cardCount = decimal(cardCount);
    texts.callCount = decimal(number(data, Data::DeviceKey::CallCount));
    ringCount = number(data, Data::DeviceKey::RingCount);
    texts.ringCount = decimal(ringCount);
    texts.recordingTime = decimal(number(data, Data::DeviceKey::RecordingTime)) + L"小时";
    texts.recordingCount = decimal(number(data, Data::DeviceKey::RecordingCount));
    return texts;
}
