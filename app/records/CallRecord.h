#pragma once

#include <QFont>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/records/calls/CallRecordFiles.h"
#include "app/records/calls/CallRecordIndex.h"
#include "app/records/calls/CallRecordInfo.h"
#include "app/records/calls/RecordingFiles.h"
#include "app/shell/BasePage.h"
#include "app/shell/ProgressBar.h"
#include "util/ProblemList.h"

class DataList;
class QComboBox;
class QPushButton;
class QTabWidget;
class SearchTextBox;

// The number of call records the telephone reported at its last load; 0 until then and after
// every index load. While it is 0, each show of the page loads the telephone's records again.
extern std::atomic<int> g_callRecordTotal;

// The call-record page: the telephone's call records on the left; on the right, under six tabs,
// the records and recordings kept in the working folder ("thjl.dat" and the recording files),
// with a type filter, a search box and sorting by column. Copies checked records with their
// recordings, or every recording, from the telephone, and deletes records on the PC.
//
// `index`, `records`, the lists and the index state belong to the UI thread: the tasks read and
// change them only through the hand-back (UiThread), one whole step at a time. Once the window
// has gone, a copy still running saves the index itself (StoredRecordings.cpp).
class CallRecord : public BasePage {
    Q_OBJECT
public:
    CallRecord();
    ~CallRecord() override;

    bool Create(const std::wstring& text, bool visible, const QRect& rect, QWidget* parent, int id) override;
    bool OnCommand(int command) override;

    // Lists, filter, search, sorting and tabs; UI thread.
    void AddRecordRow(CallRecordInfo* record, DataList* list);
    static void OnSearchText(void* owner, const std::wstring& text);
    void Search(const std::wstring& text);
    void ApplyTypeFilter();
    void OnColumnClick(int column);
    void OnTabChange(int tab);
    void ShowTabList(DataList* list, bool filtersEnabled);
    void OnInvertDeviceList();
    void OnInvertCurrentList();
    // The tab list of a record's type; null for a type without one.
    DataList* TypeList(int type) const;

    // Loading (CallRecordLoad.cpp). The tasks take the page as argument.
    static void LoadIndexTask(void* page);
    static void LoadFromDeviceTask(void* page);
    static void ClearDeviceListTask(void* page);
    void LoadIndex();
    void LoadFromDevice();
    // What the load of one call type did: the rows it added of the records the telephone counted.
    struct TypeLoad {
        int loaded = 0;
        int counted = 0;
    };
    // Nothing when the load must start over: the user chose to load everything again, which it
    // did, or the telephone went.
    std::optional<TypeLoad> LoadCallType(int calltype);
    int GetDeviceRecordTotal();
    // Empty when the telephone gives no count, or one no telephone holds.
    std::optional<int> QueryTypeCount(int type);

    // Copies from the telephone (CallRecordSync.cpp); device thread.
    static void SyncCheckedTask(void* page);
    static void SyncAllTask(void* page);
    void SyncChecked();
    void SyncAllRecordings();
    bool QueryRecordSounds(int indexRecord, int rcCount, json::Array& recordings);
    bool QuerySoundAt(int position, json::Array& recordings);
    // Stored as a new file, or over a file of the same name (which an older entry may name).
    enum class Download { Stored, Replaced, NoBytes, UnsafeName, NotWritten };
    Download DownloadRecording(const std::wstring& devicePath, const std::wstring& folder, std::wstring& localPath);

    // Deletion of the checked records of the selected tab on the PC (CallRecordDelete.cpp).
    void DeleteChecked();

    // Playing, converting and exporting the selected tab's records (CallRecordCommands.cpp).
    void PlayChecked();
    // Asks for the target folder and queues the conversion; the file thread decodes.
    void ConvertChecked();
    static void ConvertTask(void* page);
    void RunConversion();
    void ExportCurrentList();

    CallRecordIndex index;
    bool indexRequested = false;
    bool deviceListRequested = false;
    std::vector<std::shared_ptr<CallRecordInfo>> records;
    // Per column of the all-records list: -1 never sorted, 1 last ascending, 0 last descending.
    std::map<int, int> sortDirections;
    DataList* deviceList = nullptr;
    QComboBox* typeFilter = nullptr;
    QComboBox* fieldSelector = nullptr;
    SearchTextBox* searchBox = nullptr;
    QPushButton* playButton = nullptr;
    QPushButton* convertButton = nullptr;
    QPushButton* exportButton = nullptr;
    QFont tabFont;
    QTabWidget* tabs = nullptr;
    DataList* currentList = nullptr;
    DataList* localList = nullptr;
    DataList* messageList = nullptr;
    DataList* receivedList = nullptr;
    DataList* dialledList = nullptr;
    DataList* missedList = nullptr;

    // The working folder whose "thjl.dat" `index` holds; none before the index is read.
    std::optional<std::wstring> indexFolder;
    // That file is there but could not be read: it is never saved over.
    bool indexUnreadable = false;
    // Where the next copy of all recordings starts, after one that stopped on a failed request.
    std::optional<int> recordingResume;
    // How long a running copy goes at most without saving "thjl.dat" (unless saving takes long,
    // see CallRecordSync.cpp): what a crash can lose.
    std::chrono::milliseconds indexSavePeriod{3000};
    // The records of the telephone-side rows.
    std::vector<std::unique_ptr<CallRecordInfo>> deviceRecords;
    // The strip's change that ended the last load or copy of the telephone's list; while nothing
    // has changed the strip since, it tells of that list, and goes with it. Device thread.
    std::optional<ProgressBar::Change> listOnStrip;

    // Conversions queued for the file thread, oldest first; UI thread.
    struct ConversionJob {
        std::wstring targetFolder;
        std::vector<CallRecords::Conversion> files;
    };
    std::deque<ConversionJob> conversions;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnShowWindow();
    // The telephone went: its calls leave the list, and the next show loads the list afresh.
    void OnDeviceRemoved();
    // Device thread: empties the telephone's list and its count.
    void ClearDeviceList();
    // A telephone came: while the page is shown its calls are loaded as at a show.
    void OnDeviceAttached();
    // Runs a UI-thread handler; a failure is reported in a message box instead of ending the
    // program.
    void Guarded(const std::function<void()>& handler);
    // The call-record working folder, as the home page keeps it; any thread.
    static std::wstring WorkingFolder();
    // A message box with the program's title and the exclamation icon; UI thread.
    void Warn(const std::wstring& text);
    DataList* MakeList(int id, const QRect& rect);
    void RebuildAllRecordsList(const std::vector<CallRecordInfo*>& shown);
    // The rows of a PC-side list as the play and convert commands read them.
    std::vector<CallRecords::ListRow> ListRows(const DataList* list) const;
    // Empties the PC side: index, records and the six lists.
    void ClearPcSide();

    // Reads the folder's index file and installs it (worker thread); how the file was.
    CallRecords::IndexFile::State ReadIndex(const std::wstring& folder);
    // Makes `index` the folder's before a copy; false, after saying so, when that file cannot be
    // read.
    bool EnsureIndex(const std::wstring& folder);
    // Lists a record that a copy stored and adds its index entry (UI thread); false when the
    // working folder changed since the copy began.
    bool AddStoredRecord(const std::wstring& folder, const std::shared_ptr<CallRecordInfo>& record);
    // Keeps "thjl.dat" listing what a copy stores, however the copy ends (StoredRecordings.cpp).
    class StoredRecordings;
    // Writes the index and CSV files of `folder` (UI thread, or a copy's task once the window has
    // gone); whether "thjl.dat" was written. What could not be done joins `problems`.
    bool SaveIndex(const std::wstring& folder, std::vector<std::wstring>& problems);
    // The common start of both copies: the working folder, or nothing when the copy cannot go on.
    std::optional<std::wstring> StartCopy();
    // The end of a copy or a deletion: the bar back at 0, the summary, the files saved; what the
    // save could not do joins `problems`. Any thread.
    struct WorkEnd {
        bool saved; // "thjl.dat" was written
        ProgressBar::Change summary; // the strip's change that showed the summary
    };
    WorkEnd EndWork(const std::wstring& folder, const std::wstring& summary, std::vector<std::wstring>& problems);
    // The problem list of a long operation, when there is one. Any thread.
    void ShowProblems(const Util::ProblemList& problems);
};
