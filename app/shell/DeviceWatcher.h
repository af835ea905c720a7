#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

#include <functional>

// Tells the main dialog when a device has come or gone: watches the device-interface class
// folder and each device folder in it (or, while the class folder does not exist, the nearest
// folder above it) and calls `changed` on the UI thread shortly after the last change. Between
// changes it also looks at the open link, and calls `changed` when the telephone has hung up.
class DeviceWatcher : public QObject {
    Q_OBJECT
public:
    explicit DeviceWatcher(std::function<void()> changed, QObject* parent = nullptr);

private:
    void arm();
    void onChange();

    std::function<void()> changed;
    QFileSystemWatcher watcher;
    QTimer settle;
    QTimer idleCheck;
};
