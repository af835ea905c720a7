#pragma once

#include <string>

#include "protocol/DeviceRequest.h"
#include "protocol/USBPacket.h"

// The JSON text a request sends, taken through the one-frame packet that carries it whole.
inline std::string TextOf(const Data::DeviceRequest& request)
{
    return Data::USBPacket(&request).payload;
}

inline std::string Session(const Data::DeviceRequest& request)
{
    return std::to_string(request.session);
}
