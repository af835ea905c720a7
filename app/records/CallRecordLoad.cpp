// Loading the call records: the index file of the working folder on the file thread, the
// telephone's records page by page on the device thread.
#include <chrono>
#include <thread>

#include "app/records/CallRecord.h"
#include "app/records/CallRecordTexts.h"
#include "app/records/PageTask.h"
#include "app/records/calls/CallRecordView.h"
#include "app/records/calls/CallTypes.h"
#include "app/shell/AppInfo.h"
#include "app/shell/ControlIds.h"
#include "app/shell/DataList.h"
#include "app/shell/ErrorBox.h"
#include "app/shell/ProgressBar.h"
#include "app/shell/StaticX.h"
#include "app/shell/UiThread.h"
#include "protocol/Envelope.h"
#include "protocol/ProtocolConstants.h"
#include "protocol/Requests.h"
#include "util/FileOps.h"
#include "util/StringOp.h"

namespace {

using namespace CallRecordText;
using CallRecords::IndexFile;
using PageTask::OnUi;
namespace Key = Data::Key;
namespace ResourceType = Data::ResourceType;

// The telephone gives at most five records per request.
constexpr int kPageSize = 5;
// Window of a count query; the telephone ignores it.
constexpr int kCountWindow = 30;
constexpr auto kPauseAfterFailure = std::chrono::milliseconds(60);

std::wstring Decimal(int value)
{
    return Util::Text::StringOp::FromInt(value, 0, 0);
}

// "data"."count" of a reply; nothing when the exchange failed, and when the count is one no
// telephone holds (windows of five up to it would keep the device thread for hours). Throws
// json::Exception when "data" has no number "count".
std::optional<int> CountOf(const json::Object& reply)
{
    if (reply.Find(Key::Data) == reply.End())
        return std::nullopt;
    const int count = Data::Envelope::IntegerMember(reply[Key::Data].As<json::Object>(), Key::Count);
    if (count < 0 || count > Data::DeviceRequest::MaxListedCount)
        return std::nullopt;
    return count;
}

} // namespace

void CallRecord::LoadIndexTask(void* page)
{
    PageTask::Run([page] { static_cast<CallRecord*>(page)->LoadIndex(); });
}

void CallRecord::LoadFromDeviceTask(void* page)
{
    PageTask::Run([page] { static_cast<CallRecord*>(page)->LoadFromDevice(); });
}

void CallRecord::LoadIndex()
{
    g_callRecordTotal = 0;
    const std::wstring folder = WorkingFolder();
    if (folder.empty()) {
        OnUi([this] {
            Warn(kNoFolder);
            indexRequested = false;
        });
        return;
    }
    const bool created = !Util::Folder::Exist(folder);
    if (created)
        Util::Folder::CreatePath(folder);
    const IndexFile::State state = ReadIndex(folder);
    // Looked for again at the next show.
    if (created || state == IndexFile::State::Empty)
        OnUi([this] { indexRequested = false; });
}

CallRecords::IndexFile::State CallRecord::ReadIndex(const std::wstring& folder)
{
    // Records are made here; the page takes them over in one step on the UI thread.
    CallRecords::LoadedIndex file = CallRecords::LoadIndexFile(folder);
    const bool installed = OnUi([&] {
        // A load for a folder that is no longer the working folder, or for one whose records the
        // page already holds (and may have added to), changes nothing.
        if (WorkingFolder() != folder)
            return false;
        if (indexFolder == folder && (indexUnreadable || !index.Empty()))
            return false;
        ClearPcSide();
        indexFolder = folder;
        indexUnreadable = file.state == IndexFile::State::Unreadable;
        index = std::move(file.index);
        for (DataList* list : {pcList, localList, messageList, receivedList, dialledList, missedList})
            list->setUpdatesEnabled(false);
        for (std::size_t i = 0; i < index.Size(); ++i) {
            const std::shared_ptr<CallRecordInfo>& made = index.RecordAt(i);
            CallRecordInfo* record = made.get();
            if (!record)
                continue;
            AddRecordRow(record, pcList);
            if (!record->datetime.empty()) {
                if (DataList* list = TypeList(record->type))
                    AddRecordRow(record, list);
            } else {
                // An entry without a start time stands for local recording files, one row each.
                for (const CallRecords::LocalFileRow& row : CallRecords::LocalFileRows(record->rcPath)) {
                    localList->AddItem(row.start);
                    localList->SetSubItemText(row.length, 1);
                    localList->SetSubItemText(row.file, 2);
                    if (g_soundsImage != -1) {
                        localList->SetSubItemText(L"", 3);
                        localList->SetItemImage(localList->lastRow, 3, g_soundsImage);
                    }
                }
            }
            records.push_back(made);
        }
        for (DataList* list : {pcList, localList, messageList, receivedList, dialledList, missedList})
            list->setUpdatesEnabled(true);
        return true;
    });
    if (installed && file.state == IndexFile::State::Unreadable) {
        const std::wstring text = kIndexUnreadable + Util::Text::StringOp::FromUTF8(file.error) + kIndexUnreadableEnd;
        OnUi([&] { Warn(text); });
    }
    if (installed)
        ShowProblems(file.problems);
    return file.state;
}

bool CallRecord::EnsureIndex(const std::wstring& folder)
{
    if (!OnUi([&] { return indexFolder == folder; }))
        ReadIndex(folder);
    return OnUi([&] {
        if (indexFolder == folder && !indexUnreadable)
            return true;
        Warn(kCopyRefused);
        return false;
    });
}

void CallRecord::LoadFromDevice()
{
    ProgressBar* progress = ProgressBar::GetInstance();
    // Once more from here when the user asks to load again after a failure.
    for (;;) {
        if (Data::DeviceRequest::LinkLost()) {
            OnUi([this] {
                statusLabel->SetLabelText(L"0" + kCountUnit);
                deviceListRequested = false;
            });
            return;
        }
        progress->SetMessage(kLoadingList);
        const int total = GetDeviceRecordTotal();
        OnUi([this] {
            deviceList->RemoveAllItems();
            deviceRecords.clear();
        });
        g_callRecordTotal = total;
        OnUi([this, total] { statusLabel->SetLabelText(Decimal(total) + kCountUnit); });

        TypeLoad whole;
        bool again = false;
        // Received calls first, then dialled, then missed.
        for (const int calltype : {Data::CallType::Received, Data::CallType::Dialled, Data::CallType::Missed}) {
            const std::optional<TypeLoad> rows = LoadCallType(calltype);
            if (!rows) {
                again = true;
                break;
            }
            whole.loaded += rows->loaded;
            whole.counted += rows->counted;
        }
        if (again)
            continue;
        // The counts beside the bar were each call type's: now they are the whole load's.
        progress->Update(whole.loaded, kLoadVerb, whole.counted, L"", kUnit);
        progress->SetPosition(0);
        listOnStrip = progress->SetMessage(kLoadDone + Decimal(whole.loaded) + kUnit);
        return;
    }
}

std::optional<CallRecord::TypeLoad> CallRecord::LoadCallType(int calltype)
{
    ProgressBar* progress = ProgressBar::GetInstance();
    // A telephone that went is asked nothing more: the load starts over and finds it gone.
    const auto linkLost = [progress] {
        if (!Data::DeviceRequest::LinkLost())
            return false;
        progress->SetPosition(0);
        progress->SetMessage(AppInfo::kCheckUsbText);
        return true;
    };
    if (linkLost())
        return std::nullopt;
    const std::optional<int> count = QueryTypeCount(ResourceType::DialledCalls + calltype);
    progress->SetMessage(kLoadingType + CallRecords::CallTypeName(calltype) + kLoadingTypeEnd);
    std::vector<std::wstring> problems;
    if (!count)
        problems.push_back(kTypeCountUnreadable + CallRecords::CallTypeName(calltype) + kTypeCountUnreadableEnd);
    const int total = count.value_or(0);
    int loaded = 0;
    // The rows go to the list in batches, each with the count so far.
    UiThread::Batches<std::unique_ptr<CallRecordInfo>> rows([&](std::vector<std::unique_ptr<CallRecordInfo>>& batch) {
        OnUi([&] {
            DataList::Batch adding(*deviceList);
            for (std::unique_ptr<CallRecordInfo>& record : batch) {
                AddRecordRow(record.get(), deviceList);
                deviceRecords.push_back(std::move(record));
                ++loaded;
            }
            progress->Update(loaded, kLoadVerb, total, L"", kUnit);
        });
    });
    const int pages = total / kPageSize + (total % kPageSize != 0 ? 1 : 0);
    for (int page = 0; page < pages; ++page) {
        if (linkLost())
            return std::nullopt;
        const int first = kPageSize * page;
        const int last = std::min(first + kPageSize - 1, total - 1);
        Data::Query request(ResourceType::CallRecords, first, kCountWindow);
        // "count" carries the index of the page's last record.
        request.QueryCall(ResourceType::CallRecords, calltype, first, last);
        const json::Object reply = request.Transfer();
        if (reply.Find(Key::Data) == reply.End()) {
            problems.push_back(kPageFailedFrom + Decimal(first + 1) + kPageFailedTo + Decimal(last + 1) +
                               kPageFailedEnd);
            std::this_thread::sleep_for(kPauseAfterFailure);
            continue;
        }
        // A child the page cannot read ends the page with the rows before it.
        std::vector<std::unique_ptr<CallRecordInfo>> received;
        try {
            for (const json::UnknownElement& child : reply[Key::Data][Key::Children].As<json::Array>()) {
                received.push_back(CallRecordFromJson(child.As<json::Object>()));
                // A path on the PC is this program's to give: a copy sets it to what it stored.
                received.back()->rcPath.clear();
            }
        } catch (const json::Exception&) {
        }
        for (std::unique_ptr<CallRecordInfo>& record : received)
            rows.Add(std::move(record));
        std::this_thread::yield();
    }
    // The last request may have been the one the telephone did not live through: no offer to
    // load again from a telephone that is gone.
    if (linkLost())
        return std::nullopt;
    rows.Flush();
    if (!problems.empty()) {
        const int answer = OnUi([&] {
            ErrorBoxEx box(kRetryWord, this, problems);
            return box.DoModal();
        });
        if (answer == DialogResult::Ok)
            return std::nullopt;
    }
    return TypeLoad{loaded, total};
}

int CallRecord::GetDeviceRecordTotal()
{
    Data::GetCount request(ResourceType::CallRecords);
    return CountOf(request.Transfer()).value_or(0);
}

std::optional<int> CallRecord::QueryTypeCount(int type)
{
    Data::Query request(type, 0, kCountWindow);
    return CountOf(request.Transfer());
}
