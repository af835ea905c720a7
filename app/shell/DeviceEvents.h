#pragma once

#include <QObject>

// Tells the pages when the link to the telephone opens or closes. The main dialog reports the
// result of every look for the telephone here; the USB layer's load callback stays the home
// page's. UI thread only.
class DeviceEvents : public QObject {
    Q_OBJECT
public:
    static DeviceEvents& Instance();

    // Emits attached or removed when `open` differs from the last report.
    void Report(bool open);

signals:
    void attached();
    void removed();

private:
    DeviceEvents() = default;

    bool open = false;
};
