#pragma once

#include <QWidget>

#include <atomic>
#include <map>
#include <mutex>
#include <string>

class CBitmapPicture;
class CStaticX;
class QLineEdit;
class QPushButton;

namespace json {
class Object;
}

// Counts the telephone last reported; written on the device thread only.
extern std::atomic<int> g_cardCount;
extern std::atomic<int> g_ringCount;
extern std::atomic<int> g_pictureCount;

// The first page: the telephone's device information, the program's version and the working
// folders, which it keeps in the settings file and hands to the pages. Owns the USB load
// callback. One process-wide instance, made by the main dialog and deleted by it.
class HomePage : public QWidget {
    Q_OBJECT
public:
    // Working-folder keys.
    enum Module { InnerContactFolder = 0, ContactFolder = 1, CallRecordFolder = 2 };

    static HomePage* GetInstance();
    // Deletes the instance and forgets it; the main dialog's end.
    static void DeleteInstance();

    bool Create(const std::wstring& text, bool visible, const QRect& rect, QWidget* parent, int id);
    bool OnCommand(int command);
    // The working folder of a module; empty when not set. Any thread.
    std::wstring GetPath(int key) const;
    // Shows the "data" object of a device-information reply; runs on the device thread.
    void UpdateDeviceInfo(const json::Object& data);
    void OnLoadSettings();

    // The USB layer's load callback: queues the device-information query.
    static void OnDeviceAttached();
    static void QueryDeviceInfoTask(void* argument);

    CBitmapPicture* deviceInfoPanel = nullptr;
    CBitmapPicture* versionInfoPanel = nullptr;
    CBitmapPicture* settingPanel = nullptr;
    CStaticX* serialLabel = nullptr;
    CStaticX* softVersionLabel = nullptr;
    CStaticX* totalSpaceLabel = nullptr;
    CStaticX* freeSpaceLabel = nullptr;
    CStaticX* recordTimeLabel = nullptr;
    CStaticX* cardCountLabel = nullptr;
    CStaticX* callCountLabel = nullptr;
    CStaticX* recordingCountLabel = nullptr;
    CStaticX* ringCountLabel = nullptr;
    CStaticX* versionLabel = nullptr;
    QLineEdit* contactFolderEdit = nullptr;
    QLineEdit* callRecordFolderEdit = nullptr;
    QPushButton* contactFolderButton = nullptr;
    QPushButton* callRecordFolderButton = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    HomePage() = default;
    void OnShowWindow();
    void setFolder(int key, const std::wstring& folder);

    mutable std::mutex foldersLock;
    std::map<int, std::wstring> workingFolders;
    // Hidden by a page switch (not by the main window going away).
    bool hiddenBySwitch = false;
};
