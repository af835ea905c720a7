/*
 * A single instance emits attached or removed, and only when a reported link state differs from
 * the last one.
 */
#include "app/shell/DeviceEvents.h"

DeviceEvents& DeviceEvents::Instance()
{
    static DeviceEvents events;
    return events;
}

void DeviceEvents::Report(bool nowOpen)
{
    // The state starts closed, so a first report of false emits nothing, and repeated reports of
    // the same state are ignored.
    if (nowOpen == open)
        return;
    open = nowOpen;
    if (open)
        emit attached();
    else
        emit removed();
}
