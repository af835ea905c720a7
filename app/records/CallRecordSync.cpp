// Copying call records and their recordings from the telephone into the working folder, on the
// device thread.
#include <QCheckBox>

#include <algorithm>

#include "app/records/CallRecord.h"
#include "app/records/CallRecordTexts.h"
#include "app/records/PageTask.h"
#include "app/records/StoredRecordings.h"
#include "app/records/calls/LocalPaths.h"
#include "app/records/calls/NamedRecordings.h"
#include "app/records/calls/RecordingName.h"
#include "app/shell/AppInfo.h"
#include "app/shell/DataList.h"
#include "app/shell/ProgressBar.h"
#include "app/shell/UiThread.h"
#include "protocol/Envelope.h"
#include "protocol/ProtocolConstants.h"
#include "protocol/Requests.h"
#include "util/FileOps.h"
#include "util/Log.h"
#include "util/StringOp.h"

namespace {

using namespace CallRecordText;
using PageTask::OnUi;
namespace Key = Data::Key;
using Util::Text::StringOp::FromInt;

std::wstring Decimal(int value)
{
    return FromInt(value, 0, 0);
}

// The "name" of a recording-list element as wide text; empty when there is none.
std::wstring NameOf(const json::UnknownElement& element)
{
    if (!element.Is<json::Object>())
        return {};
    const json::Object& object = element.As<json::Object>();
    const auto name = object.Find(Key::Name);
    if (name == object.End() || !name->element.Is<json::String>())
        return {};
    return Util::Text::StringOp::ToUnicode(name->element.As<json::String>().Value());
}

// "data"."children" of a reply into `recordings`; false when there is no such array.
bool ChildrenOf(const json::Object& reply, json::Array& recordings)
{
    if (reply.Find(Key::Data) == reply.End())
        return false;
    recordings = reply[Key::Data][Key::Children].As<json::Array>();
    return true;
}

// Keeps the telephone-side list disabled while a copy of checked records runs, however it ends.
class DeviceListLock {
public:
    explicit DeviceListLock(CallRecord& owner) : page(owner)
    {
        OnUi([this] { page.deviceList->setEnabled(false); });
    }
    ~DeviceListLock() { Release(); }
    DeviceListLock(const DeviceListLock&) = delete;
    DeviceListLock& operator=(const DeviceListLock&) = delete;

    void Release()
    {
        if (!locked)
            return;
        locked = false;
        UiThread::Run([this] { page.deviceList->setEnabled(true); });
    }

private:
    CallRecord& page;
    bool locked = true;
};

// What the index holds already, so that a copy fetches only the recordings that are missing and
// lists each recording file once: a recording is there when an entry names its file, or when an
// entry with recordings has its number and start time. The names are taken on the UI thread when
// the copy starts, and the copy adds what it stores.
class KnownRecordings {
public:
    explicit KnownRecordings(CallRecord& owner)
        : page(owner), named(OnUi([this] { return CallRecords::NamedRecordings(page.index); }))
    {}

    bool Has(const std::wstring& file, const std::wstring& tel, const std::wstring& startTime) const
    {
        return (!file.empty() && named.IsNamed(file)) ||
            OnUi([&] { return page.index.Contains(tel, startTime, true); });
    }

    void Add(const std::wstring& file) { named.Add(file); }

private:
    CallRecord& page;
    CallRecords::NamedRecordings named;
};

// The file a recording is stored as; empty when its name cannot be one in the working folder.
std::wstring LocalFileOf(const std::wstring& folder, const std::wstring& devicePath)
{
    const std::optional<CallRecords::LocalRecording> local = CallRecords::LocalRecordingPath(folder, devicePath);
    return local ? local->file : std::wstring();
}

bool IsStored(CallRecord::Download result)
{
    return result == CallRecord::Download::Stored || result == CallRecord::Download::Replaced;
}

// The problem of a recording that was not stored, when the telephone is not to blame: a name that
// would leave the working folder, or a file that cannot be written.
std::wstring NotStored(CallRecord::Download result, const std::wstring& devicePath, const std::wstring& localPath)
{
    switch (result) {
    case CallRecord::Download::UnsafeName: return kUnsafeName + devicePath;
    case CallRecord::Download::NotWritten: return kRecordingNotWritten + localPath;
    default: return {};
    }
}

} // namespace

void CallRecord::SyncCheckedTask(void* page)
{
    PageTask::Run([page] { static_cast<CallRecord*>(page)->SyncChecked(); });
}

void CallRecord::SyncAllTask(void* page)
{
    PageTask::Run([page] { static_cast<CallRecord*>(page)->SyncAllRecordings(); });
}

std::optional<std::wstring> CallRecord::StartCopy()
{
    if (Data::DeviceRequest::LinkLost()) {
        ProgressBar::GetInstance()->SetMessage(AppInfo::kCheckUsbText);
        return std::nullopt;
    }
    const std::wstring folder = WorkingFolder();
    if (folder.empty()) {
        OnUi([this] { Warn(kNoFolder); });
        return std::nullopt;
    }
    return folder;
}

void CallRecord::SyncChecked()
{
    const std::optional<std::wstring> start = StartCopy();
    if (!start)
        return;
    const std::wstring& folder = *start;
    ProgressBar* progress = ProgressBar::GetInstance();

    // The checked rows' records, copied before the work starts.
    struct Checked {
        const void* row;
        CallRecordInfo record;
    };
    const std::vector<Checked> checked = OnUi([this] {
        std::vector<Checked> rows;
        for (int row = 0; row < deviceList->GetItemCount(); ++row) {
            if (deviceList->GetCheck(row) && row < static_cast<int>(deviceList->rowData.size()) &&
                deviceList->rowData[row])
                rows.push_back({deviceList->rowData[row], *static_cast<CallRecordInfo*>(deviceList->rowData[row])});
        }
        return rows;
    });
    const int n = static_cast<int>(checked.size());
    if (n == 0)
        return;
    if (!EnsureIndex(folder))
        return;
    progress->SetMessage(kSyncingChecked);
    DeviceListLock lock(*this);
    StoredRecordings kept(*this, folder);
    KnownRecordings known(*this);

    int done = 0;
    int duplicates = 0;
    int withoutRecordings = 0;
    int errors = 0;
    int recordingTotal = 0;
    std::vector<std::wstring> problems;
    const auto store = [&](const CallRecordInfo& record, const std::wstring& what, const std::wstring& file,
                           bool replaced) {
        if (!kept.List(record, file, replaced))
            problems.push_back(kFolderChanged + what);
    };
    // A telephone that went is asked nothing more; the rows not copied stay checked.
    bool lost = false;
    for (const Checked& row : checked) {
        if ((lost = Data::DeviceRequest::LinkLost()))
            break;
        OnUi([this, &row] {
            const auto found = std::find(deviceList->rowData.begin(), deviceList->rowData.end(), row.row);
            if (found != deviceList->rowData.end())
                deviceList->SetCheck(static_cast<int>(found - deviceList->rowData.begin()), false);
            // Not every row is checked now: the next click on the box checks them all again.
            phoneSelectAll->setChecked(false);
        });
        const CallRecordInfo& copy = row.record;
        const std::wstring label = copy.name.empty() ? copy.tel : copy.name;
        if (copy.IsRc == 0) {
            if (OnUi([&] { return index.Contains(copy.tel, copy.datetime, false); })) {
                ++duplicates;
                progress->Update(++done, kSyncVerb, n, L"", kUnit);
                continue;
            }
            ++withoutRecordings;
            store(copy, label, L"", false);
            problems.push_back(label + kNoRecordings);
            continue;
        }
        json::Array recordings;
        if (!QueryRecordSounds(copy.indexRecord, copy.rcCount, recordings)) {
            ++errors;
            problems.push_back(label + kListUnreadable);
            if ((lost = Data::DeviceRequest::LinkLost()))
                break;
            continue;
        }
        // One recording that is not stored fails the call, whatever else of it was.
        bool ok = true;
        std::size_t present = 0;
        for (const json::UnknownElement& recording : recordings) {
            if ((lost = Data::DeviceRequest::LinkLost()))
                break;
            const std::wstring name = NameOf(recording);
            const CallRecords::RecordingPaths paths = CallRecords::SplitRecordingName(name);
            const std::optional<std::wstring> startTime = CallRecords::NormalizeRecordTime(paths.fileName);
            if (paths.devicePath.empty() || !startTime) {
                ok = false;
                ++errors;
                problems.push_back(label + kComma + kBadName + name);
                continue;
            }
            if (known.Has(LocalFileOf(folder, paths.devicePath), copy.tel, *startTime)) {
                ++present;
                continue;
            }
            progress->SetMessage(kFetching + paths.fileName);
            std::wstring localPath;
            const Download result = DownloadRecording(paths.devicePath, folder, localPath);
            if (!IsStored(result)) {
                ok = false;
                ++errors;
                const std::wstring why = NotStored(result, paths.devicePath, localPath);
                problems.push_back(label + (why.empty() ? kFetchFailed : kComma + why));
                if ((lost = Data::DeviceRequest::LinkLost()))
                    break;
                continue;
            }
            CallRecordInfo stored = copy;
            stored.datetime = *startTime;
            stored.rcPath = localPath;
            store(stored, localPath, localPath, result == Download::Replaced);
            known.Add(localPath);
        }
        if (lost)
            break;
        // Every recording of the call is on the PC already.
        if (!recordings.Empty() && present == recordings.Size()) {
            ++duplicates;
            progress->Update(++done, kSyncVerb, n, L"", kUnit);
            continue;
        }
        recordingTotal += static_cast<int>(recordings.Size());
        if (ok)
            progress->Update(++done, kSyncVerb, n, L"", kUnit);
    }

    std::wstring summary = kSyncDone;
    if (duplicates > 0)
        summary += kDuplicates + Decimal(duplicates) + kComma;
    if (withoutRecordings > 0)
        summary += kWithoutRecordings + Decimal(withoutRecordings) + kComma;
    summary += kWithRecordings + Decimal(n - withoutRecordings) + kTotalFrom + Decimal(recordingTotal) + kTotalEnd;
    if (errors > 0)
        summary += kErrors + Decimal(errors);
    const WorkEnd end = EndWork(folder, lost ? AppInfo::kCheckUsbText : summary, problems);
    if (!lost)
        listOnStrip = end.summary;
    kept.Finish(end.saved, problems);
    lock.Release();
    ShowProblems(problems);
}

void CallRecord::SyncAllRecordings()
{
    const std::optional<std::wstring> start = StartCopy();
    if (!start)
        return;
    const std::wstring& folder = *start;
    ProgressBar* progress = ProgressBar::GetInstance();
    if (!EnsureIndex(folder))
        return;
    progress->SetMessage(kSyncingAll);
    const std::optional<int> recordingCount = QueryTypeCount(Data::ResourceType::RecordingCount);
    if (!recordingCount) {
        progress->SetMessage(kRecordingCountUnreadable);
        ShowProblems({kRecordingCountUnreadable});
        return;
    }
    const int count = *recordingCount;
    const int first = OnUi([this] { return std::exchange(recordingResume, std::nullopt).value_or(0); });
    StoredRecordings kept(*this, folder);
    KnownRecordings known(*this);

    int done = 0;
    int duplicates = 0;
    int errors = 0;
    // Recordings of the telephone this run did not bring to the PC.
    int missing = 0;
    std::optional<int> firstFailure;
    const auto failed = [&](int position) {
        ++missing;
        if (!firstFailure)
            firstFailure = position;
    };
    std::vector<std::wstring> problems;
    // The next copy starts where this one stopped, or at a recording that failed before it: what
    // failed is fetched again. A run that gets to the end starts the next at the first position.
    const auto stopAt = [&](int position) {
        const int resume = std::min(position, firstFailure.value_or(position));
        OnUi([this, resume] { recordingResume = resume; });
        return resume;
    };
    // A telephone that went is asked nothing more.
    bool lost = false;
    for (int position = first; position < count; ++position) {
        if ((lost = Data::DeviceRequest::LinkLost())) {
            stopAt(position);
            break;
        }
        json::Array recordings;
        if (!QuerySoundAt(position, recordings)) {
            const int resume = stopAt(position);
            ++errors;
            missing += count - position;
            problems.push_back(kAllListStopped + Decimal(position + 1) + kAllListStoppedEnd +
                               (resume == position ? kResumeHere : kResumeAt + Decimal(resume + 1) + kResumeAtEnd));
            lost = Data::DeviceRequest::LinkLost();
            break;
        }
        if (recordings.Empty())
            continue;
        const std::wstring name = NameOf(recordings[0]);
        const CallRecords::ParsedName parsed = CallRecords::ParseRecordingName(name);
        if (name.empty() || parsed.problem == CallRecords::NameProblem::NoSound)
            continue;
        if (parsed.problem == CallRecords::NameProblem::Malformed) {
            ++errors;
            failed(position);
            problems.push_back(kBadName + name);
            continue;
        }
        const CallRecords::RecordingName& parts = parsed.name;
        progress->SetMessage(kFetching + parts.paths.fileName);
        const std::optional<int> type = CallRecords::CallTypeOfTag(parts.tag);
        if (!type) {
            ++errors;
            failed(position);
            problems.push_back(kUnknownTag + name);
            continue;
        }
        CallRecordInfo record = CallRecords::RecordFromName(parts, *type);
        if (known.Has(LocalFileOf(folder, parts.paths.devicePath), record.tel, record.datetime)) {
            ++duplicates;
            progress->Update(++done, kSyncVerb, count, L"", kUnit);
            continue;
        }
        std::wstring localPath;
        const Download result = DownloadRecording(parts.paths.devicePath, folder, localPath);
        if (!IsStored(result)) {
            ++errors;
            failed(position);
            const std::wstring why = NotStored(result, parts.paths.devicePath, localPath);
            problems.push_back(why.empty() ? kFetchAllFailed : why);
            if ((lost = Data::DeviceRequest::LinkLost())) {
                stopAt(position);
                break;
            }
            continue;
        }
        record.rcPath = localPath;
        if (!kept.List(record, localPath, result == Download::Replaced))
            problems.push_back(kFolderChanged + localPath);
        known.Add(localPath);
        progress->Update(++done, kSyncVerb, count, L"", kUnit);
    }

    // Never "done" while a recording is still only on the telephone.
    std::wstring summary = missing > 0 ? kSyncIncomplete : kSyncDone;
    if (duplicates > 0)
        summary += kDuplicates + Decimal(std::min(duplicates, count)) + kComma;
    summary += kWithRecordings + Decimal(done) + kTotalFrom + Decimal(count) + kTotalEnd;
    if (errors > 0)
        summary += kErrors + Decimal(errors);
    if (missing > 0)
        summary += kMissing + Decimal(missing);
    const WorkEnd end = EndWork(folder, lost ? AppInfo::kCheckUsbText : summary, problems);
    if (!lost)
        listOnStrip = end.summary;
    kept.Finish(end.saved, problems);
    ShowProblems(problems);
}

bool CallRecord::QueryRecordSounds(int indexRecord, int rcCount, json::Array& recordings)
{
    Data::QuerySound request(Data::QuerySound::SoundsOfRecord);
    request.name = FromInt(indexRecord, 0, 0);
    request.rcCount = rcCount;
    try {
        const json::Object reply = request.Transfer();
        if (Data::Envelope::IntegerMember(reply, Key::ReturnCode) != 0)
            return false;
        return ChildrenOf(reply, recordings);
    } catch (const json::Exception&) {
        return false;
    }
}

bool CallRecord::QuerySoundAt(int position, json::Array& recordings)
{
    Data::QuerySound request(Data::QuerySound::SoundAtIndex);
    request.name = FromInt(position, 0, 0);
    request.rcCount = 1;
    try {
        return ChildrenOf(request.Transfer(), recordings);
    } catch (const json::Exception&) {
        return false;
    }
}

CallRecord::Download CallRecord::DownloadRecording(const std::wstring& devicePath, const std::wstring& folder,
                                                   std::wstring& localPath)
{
    Data::QuerySound request(Data::QuerySound::SoundFile);
    request.name = devicePath;
    std::string bytes;
    // Sound files stay out of the traffic log.
    Util::SetWriteLog(false);
    const json::Object reply = request.Transfer(bytes);
    Util::SetWriteLog(true);
    // Only a whole file comes with an empty result; a refusal or a cut answer hands over no bytes.
    if (!reply.Empty() || bytes.empty())
        return Download::NoBytes;
    const std::optional<CallRecords::LocalRecording> local = CallRecords::LocalRecordingPath(folder, devicePath);
    if (!local)
        return Download::UnsafeName;
    if (!Util::Folder::Exist(local->subFolder))
        Util::Folder::CreatePath(local->subFolder);
    localPath = local->file;
    const bool replacing = Util::File::Exist(localPath);
    if (!Util::File::WriteAllContent(localPath, bytes))
        return Download::NotWritten;
    return replacing ? Download::Replaced : Download::Stored;
}
