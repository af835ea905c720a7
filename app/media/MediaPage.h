#pragma once

#include <atomic>
#include <list>
#include <string>
#include <vector>

#include "app/media/MediaPageKind.h"
#include "app/shell/BasePage.h"

// Rows of the ringtone page's telephone list as last loaded, grown by its uploads; while it is 0
// the page loads the list again on every show.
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
    void ReadLibrary();
    void LoadPhoneList();
    void UploadToPhone();
    void DeleteOnPhone();

    const MediaPageKind& kind;
    bool phoneListRequested = false;
    bool libraryLoaded = false;
    DataList* phoneList = nullptr;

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
    // Returns whether the file reached the telephone.
    bool uploadOne(const UploadRow& row, int done, int total, std::vector<std::wstring>& problems);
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
