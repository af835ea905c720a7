#pragma once

#include <atomic>
#include <list>
#include <optional>
#include <string>
#include <vector>

#include "app/media/MediaPageKind.h"
#include "app/media/upload/SendFile.h"
#include "app/shell/BasePage.h"
#include "app/shell/ProgressBar.h"

// Rows of the ringtone page's telephone list as last loaded, grown by uploads the list could not
// be read again after, and 0 once the telephone has gone; while it is 0 the page loads the list
// again on every show.
extern std::atomic<int> g_ringListCount;

// The ringtone and picture pages: on the left the items the telephone holds, on the right a local
// library of files kept in a library file. Files go to the telephone announced by a Creator and
// sent in frames; checked items are deleted on the telephone. The two pages differ only in their
// MediaPageKind.
class MediaPage : public BasePage {
    Q_OBJECT
public:
    explicit MediaPage(const MediaPageKind& kind);
    ~MediaPage() override;

    bool Create(const std::wstring& text, bool visible, const QRect& rect, QWidget* parent, int id) override;
    bool OnCommand(int command) override;

    // UI thread.
    void OnShowWindow();
    // The telephone went: its list and counts go too, and the next show loads them again.
    void OnDeviceRemoved();
    // A telephone came: a page on show loads its list at once, as a show does.
    void OnDeviceAttached();
    void OnLibraryClick(int row);
    void OnInvertPhoneList();
    void OnInvertLibrary();
    void DeleteFromLibrary();
    void SaveLibrary();

    // Tasks, posted with the page as their argument: the library load on the file thread, the
    // others on the device thread.
    static void ReadLibraryTask(void* page);
    static void LoadPhoneListTask(void* page);
    static void UploadToPhoneTask(void* page);
    static void DeleteOnPhoneTask(void* page);
    static void ClearPhoneListTask(void* page);
    void ReadLibrary();
    void LoadPhoneList();
    void ClearPhoneList();
    void UploadToPhone();
    void DeleteOnPhone();

    const MediaPageKind& kind;
    bool phoneListRequested = false;
    bool libraryLoaded = false;
    DataList* phoneList = nullptr;
    // How long each upload waits for the telephone; tests shorten it.
    Upload::Limits uploadLimits;
    // The strip's change that ended the last load of the telephone's list or upload to it; while
    // nothing has changed the strip since, it tells of that list, and goes with it. Device thread.
    std::optional<ProgressBar::Change> listOnStrip;

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct UploadRow {
        std::wstring path;
        int row;
    };
    struct UploadChoice {
        std::vector<UploadRow> rows;
        int libraryRows = 0;
    };

    UploadChoice chooseUploadRows() const;
    // Returns whether the file was announced and all of it went out; whether the telephone kept
    // it, only its list tells.
    bool uploadOne(const UploadRow& row, int done, int total, std::vector<std::wstring>& problems);
    // Of the files sent, those the telephone holds now: the list is loaded again and a file it
    // does not hold is a problem. Nothing when the list cannot be read.
    std::optional<int> countKept(const std::vector<std::wstring>& sent, std::vector<std::wstring>& problems);
    // Loads the telephone's list into phoneList and the counts; the names listed, or nothing
    // when the telephone gave no list.
    std::optional<std::vector<std::wstring>> fillPhoneList();
    void deleteCheckedOnPhone();
    void appendLibraryRow(const std::wstring& path);
    void removeLibraryRow(int row);
    void clearLibraryCheck(const std::wstring& path);
    std::vector<std::wstring> libraryPaths() const;
    void setCountLabel(int count);
    std::wstring phoneText(const std::string& text) const;
    void showProblems(const std::vector<std::wstring>& problems);

    // The paths that the library rows point to as their row data.
    std::list<std::wstring> pathBuffers;
};

// The ringtone page ("特色铃声").
class Music : public MediaPage {
public:
    Music() : MediaPage(kMusicKind) {}
};

// The background-picture page ("背景图片").
class PicturePage : public MediaPage {
public:
    PicturePage() : MediaPage(kPictureKind) {}
};
