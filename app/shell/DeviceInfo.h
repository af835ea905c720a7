#pragma once

#include <string>

namespace json {
class Object;
}

// The texts of the home page's nine device labels, read from the "data" object of the
// telephone's device-information reply.
struct DeviceInfoTexts {
    std::wstring serialNumber;
    std::wstring softwareVersion;
    std::wstring freeSpace;
    std::wstring totalSpace;
    std::wstring cardCount;
    std::wstring callCount;
    std::wstring ringCount;
    std::wstring recordingTime;
    std::wstring recordingCount;
};

// Reads the nine members one by one in a fixed order and stores "cardnum" and "ringnum" in
// the two counts as soon as each is read. A missing member or one of another type throws
// json::Exception there, after the counts read before it were stored.
DeviceInfoTexts ReadDeviceInfo(const json::Object& data, int& cardCount, int& ringCount);
