#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <optional>
#include <string>
#include <vector>

#include "app/phonebook/PhonebookSheets.h"
#include "app/phonebook/PhonebookTexts.h"
#include "app/shell/BasePage.h"
#include "app/shell/Modal.h"

class CBitmapPicture;

// What the contact-book page and the group-directory page share: the telephone's count on the
// left, the spreadsheets of the working folder on the right (row 0 makes a new sheet from the
// template), one checked sheet at a time, opening and deleting sheets, the file choice of
// command 5051, and the two transfers between the telephone and a sheet.
class SheetPage : public BasePage {
    Q_OBJECT
public:
    // How a book differs from the other.
    struct Book {
        const PhonebookText::BookTexts& texts;
        int folderKey; // HomePage::GetPath
        int resourceType;
        int window; // records the telephone gives per request
        std::wstring sheetPrefix;
        std::wstring (*templatePath)();
        std::wstring (*newSheetName)();
    };

    explicit SheetPage(const Book& book);
    ~SheetPage() override;

    // The shared layout; the pages add their picture.
    bool Create(const std::wstring& text, bool visible, const QRect& rect, QWidget* parent, int id) override;
    // Commands 5049, 5050 and 5058 here; the pages handle 5051.
    bool OnCommand(int command) override;

    // The transfers of commands 5049 and 5050, on the device thread.
    virtual void CopyToComputer() = 0;
    virtual void SyncToDevice() = 0;

    static void LoadLocalListTask(void* page);
    static void QueryDeviceCountTask(void* page);
    static void ForgetDeviceCountTask(void* page);
    static void CopyToComputerTask(void* page);
    static void SyncToDeviceTask(void* page);

    // File thread: lists the working folder's sheets.
    void LoadLocalList();
    // Device thread: shows the telephone's count.
    void QueryDeviceCount();
    // The telephone's count as this page last learned it; nothing while it is not known: never
    // read, not read again after it could not be, or the telephone went. A telephone read as
    // empty is known to hold 0.
    std::optional<int> KnownCount() const;

    // List notifications.
    void OnListItemChanged(int row, bool checked);
    void OnListClick(int row);
    void OnListDoubleClick(int row);
    // Command 5058.
    void DeleteCheckedFile();

    std::atomic<bool> listLoaded{false};
    std::atomic<bool> countRequested{false};
    // The choice of command 5051; UI thread.
    std::wstring databaseFolder;
    std::wstring sheetPath;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // Queues the list and the count when they are not queued yet.
    virtual void OnShowWindow();
    // The telephone's count has been read by the count query or after a sync.
    virtual void OnCountRead(int count);
    // The telephone's count has been read before a copy to the PC.
    virtual void KeepDeviceCount(int count);
    // The telephone's count is no longer known.
    virtual void ForgetDeviceCount();

    // Command 5051 on the UI thread: the sheet (the checked one, the kept one or one chosen) and
    // the folder of the database; true when both are there.
    bool ChooseSheetAndFolder();
    CBitmapPicture* MakeSidePicture(const wchar_t* bitmap);

    // The transfers, on the device thread.
    template <class Record>
    void CopyBookToComputer(Record (*fromJson)(const json::Object&),
                            int (*writeSheet)(const std::wstring&, const std::vector<Record>&, const SheetProgress&));
    template <class Request, class Record>
    void SyncBookToDevice(std::optional<std::vector<Record>> (*readSheet)(const std::wstring&,
                                                                          std::vector<std::wstring>&,
                                                                          const SheetProgress&));
    // Whether the first batch of a sync replaces the telephone's book; nothing to stop.
    virtual std::optional<bool> ChooseReset() = 0;
    // The dialog that lists the problems at the end of a sync.
    virtual void ShowSyncProblems(const std::vector<std::wstring>& problems) = 0;

    // Whether the link to the telephone is open and alive; says so on the progress strip when not.
    bool LinkOpen();
    // Runs part of a task; an error of the telephone's reply or of the spreadsheet engine ends
    // it with the failure text and the reason on the progress strip.
    void RunReporting(const std::wstring& failure, const std::function<void()>& work);

    // Hand-backs of the tasks to the UI thread.
    int AskUser(const std::wstring& text, Modal::Buttons buttons, Modal::Icon icon,
                const std::wstring& caption = std::wstring());
    void Warn(const std::wstring& text);
    // The problem list with continue and cancel; DialogResult::Ok to go on.
    int ShowProblemChoice(const std::vector<std::wstring>& problems);
    void ShowProblems(const std::vector<std::wstring>& problems);
    void SetCountLabel(int count);
    // Appends the row of the sheet file `name` at `path`.
    void AddSheetRow(const std::wstring& path, const std::wstring& name);
    // The path of the first checked sheet row; empty when none.
    std::wstring FirstCheckedSheet();
    std::wstring Folder() const;
    // The count of the telephone, asked again after a sync.
    void RefreshCount();
    // Shows the count as unknown, as without a telephone, and has it asked again on the next show.
    void CountUnknown();
    // The count a sync decides by: the known one, else read now; nothing when it cannot be read.
    std::optional<int> CountForSync();

    const Book book;

private:
    static constexpr int kCountUnknown = -1;

    // Shows a count read from the telephone and keeps it as known.
    void CountRead(int count);

    // Owns the paths the list rows point at; UI thread.
    std::list<std::wstring> sheetPaths;
    std::atomic<int> knownCount{kCountUnknown};
    bool hiddenBySwitch = true;
};
