#include "app/shell/DeviceWatcher.h"

#include <QFileInfo>

#include "usb/DeviceInterface.h"
#include "usb/UsbPort.h"

namespace {
// A device folder appears first and its pipes a moment later; one call covers both.
constexpr int kSettleMs = 150;
// A telephone that dies leaves its folder as it was, so only its hung-up pipes tell; looking
// twice a second turns the footer within a second and costs one poll of two sockets.
constexpr int kIdleCheckMs = 500;
} // namespace

DeviceWatcher::DeviceWatcher(std::function<void()> onChanged, QObject* parent)
    : QObject(parent), changed(std::move(onChanged))
{
    settle.setSingleShot(true);
    settle.setInterval(kSettleMs);
    connect(&settle, &QTimer::timeout, this, [this] { changed(); });
    connect(&watcher, &QFileSystemWatcher::directoryChanged, this, &DeviceWatcher::onChange);
    idleCheck.setInterval(kIdleCheckMs);
    connect(&idleCheck, &QTimer::timeout, this, [this] {
        if (UsbPort::IsLinkLost())
            changed();
    });
    idleCheck.start();
    arm();
}

void DeviceWatcher::onChange()
{
    arm();
    settle.start();
}

void DeviceWatcher::arm()
{
    if (!watcher.directories().isEmpty())
        watcher.removePaths(watcher.directories());
    const QString classFolder = QString::fromStdString(DeviceInterface::InterfaceClassFolder());
    if (classFolder.isEmpty())
        return;
    if (QFileInfo(classFolder).isDir()) {
        QStringList folders{classFolder};
        for (const std::string& device : DeviceInterface::ListDevicePaths())
            folders << QString::fromStdString(device);
        watcher.addPaths(folders);
        return;
    }
    QString above = classFolder;
    while (!QFileInfo(above).isDir()) {
        const QString up = QFileInfo(above).path();
        if (up == above)
            return;
        above = up;
    }
    watcher.addPath(above);
}
