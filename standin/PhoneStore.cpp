#include "standin/PhoneStore.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "json/Reader.h"
#include "json/Writer.h"
#include "standin/Encoding.h"
#include "standin/RecordJson.h"
#include "standin/Sound.h"
#include "util/StringOp.h"

namespace fs = std::filesystem;

namespace Standin {
namespace {

using Util::Text::StringOp::FromUnicode;
using Util::Text::StringOp::ToUnicode;
using Util::Text::StringOp::ToUTF8;

// Replace moves exactly these seven entries in and out of the data folder.
const char* const CardsFile = "cards.json";
const char* const DirectoryFile = "directory.json";
const char* const CallsFile = "calls.json";
const char* const FactsFile = "device.json";
const char* const RecordingsFolder = "recordings";
const char* const PicturesFolder = "pictures";
const char* const RingtonesFolder = "ringtones";

// Used whenever device.json is missing.
DeviceFacts DefaultFacts()
{
    return DeviceFacts{"KT7400000001", "V2.3.1 20150301", 2048};
}

// Returns nothing when the file cannot be opened or a read error occurs; an empty file gives an
// empty string.
std::optional<std::string> ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    return bytes;
}

// Writes beside the target and renames over it, so a failure keeps the old file whole.
bool WriteFile(const fs::path& path, const std::string& bytes)
{
    // For cards.json the temporary file is .cards.json.part. Its leading dot keeps it out of
    // MediaFiles while a media file is being written.
    const fs::path temp = path.parent_path() / ("." + path.filename().string() + ".part");
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // close flushes, so any failed write shows in the stream state checked next.
        out.close();
        if (!out) {
            std::error_code ignored;
            fs::remove(temp, ignored);
            return false;
        }
    }
    std::error_code error;
    // On failure the temporary file is removed and the target keeps its old contents.
    fs::rename(temp, path, error);
    if (error) {
        fs::remove(temp, error);
        return false;
    }
    return true;
}

template <typename Value>
std::string ToText(const Value& value)
{
    std::ostringstream out;
    json::Writer::Write(value, out);
    return out.str();
}

template <typename T, typename Convert>
json::Array ToArray(const std::vector<T>& items, Convert convert)
{
    json::Array array;
    for (const T& item : items)
        array.push_back(convert(item));
    return array;
}

template <typename T, typename Convert>
std::vector<T> LoadList(const fs::path& path, Convert convert)
{
    std::vector<T> items;
    // A missing file gives an empty list. A malformed one throws std::runtime_error naming the
    // path, so the store is not opened with partial data.
    const std::optional<std::string> text = ReadFile(path);
    if (!text)
        return items;
    try {
        json::Array array;
        json::Reader::Read(array, *text);
        for (const json::UnknownElement& element : array)
            items.push_back(convert(element.As<json::Object>()));
    } catch (const json::Exception& error) {
        throw std::runtime_error("cannot read " + path.string() + ": " + error.what());
    }
    return items;
}

// Writes `list` with `batch` appended (after emptying it when `reset` is set) to `file`, and
// takes the change into `list` only once it is written.
template <typename T, typename Convert>
bool AppendAndWrite(std::vector<T>& list, const std::vector<T>& batch, bool reset, const fs::path& file,
                    Convert convert)
{
    // Works on a copy; on reset the copy starts empty, so the batch replaces the whole list.
    std::vector<T> items = reset ? std::vector<T>() : list;
    items.insert(items.end(), batch.begin(), batch.end());
    if (!WriteFile(file, ToText(ToArray(items, convert))))
        return false;
    list = std::move(items);
    return true;
}

template <typename T>
std::vector<T> WindowOf(const std::vector<T>& items, std::size_t first, std::size_t end)
{
    // Returns items [first, end) clamped to the size. With 10 items, 8..20 gives items 8 and 9,
    // and 12..20 gives nothing.
    end = std::min(end, items.size());
    if (first >= end)
        return {};
    return std::vector<T>(items.begin() + static_cast<std::ptrdiff_t>(first),
                          items.begin() + static_cast<std::ptrdiff_t>(end));
}

// GBK bytes as a UTF-8 file name; nothing when they do not convert both ways unchanged.
std::optional<std::string> DiskName(const std::string& gbk)
{
    const std::wstring wide = ToUnicode(gbk);
    // A name whose bytes do not map one-to-one would be written under a name that maps back to
    // other bytes, so it is refused rather than altered.
    if (FromUnicode(wide) != gbk)
        return std::nullopt;
    return ToUTF8(wide);
}

bool IsPlainComponent(const std::string& component)
{
    // Refuses empty names, any leading dot (which also excludes the .part files and the staging
    // folders), slashes, NUL, and names over 200 bytes.
    return !component.empty() && component != "." && component != ".." && component.front() != '.' &&
        component.find('/') == std::string::npos && component.find('\0') == std::string::npos &&
        component.size() <= 200;
}

// A recording's device path ("/record/...", GBK) as a path inside the recordings folder; nothing
// when it would lead outside it.
std::optional<fs::path> RecordingPath(const std::string& path)
{
    // "/record/a.amr" becomes record/a.amr under the recordings folder. "/" alone, names without a
    // leading slash, and anything normalising to ".." or to an absolute path are refused.
    if (path.size() < 2 || path.front() != '/')
        return std::nullopt;
    const std::optional<std::string> disk = DiskName(path.substr(1));
    if (!disk)
        return std::nullopt;
    const fs::path relative = fs::path(*disk).lexically_normal();
    // A trailing slash leaves no filename after normalising, so "/record/" is refused.
    if (relative.empty() || relative.is_absolute() || *relative.begin() == ".." || !relative.has_filename())
        return std::nullopt;
    return relative;
}

} // namespace

PhoneStore::PhoneStore(fs::path folder) : folder_(std::move(folder))
{
    std::error_code error;
    fs::create_directories(folder_, error);
    if (error)
        throw std::runtime_error("cannot create the data folder " + folder_.string() + ": " + error.message());
    // Load may throw on a malformed file, which makes construction fail.
    Load();
}

void PhoneStore::Load()
{
    // Defaults are set first so that a missing device.json keeps them; a malformed one throws
    // instead.
    facts_ = DefaultFacts();
    if (const std::optional<std::string> text = ReadFile(folder_ / FactsFile)) {
        try {
            json::Object object;
            json::Reader::Read(object, *text);
            facts_ = RecordJson::ToFacts(object);
        } catch (const json::Exception& error) {
            throw std::runtime_error("cannot read " + (folder_ / FactsFile).string() + ": " + error.what());
        }
    }
    cards_ = LoadList<Card>(folder_ / CardsFile, RecordJson::ToCard);
    directory_ = LoadList<DirectoryEntry>(folder_ / DirectoryFile, RecordJson::ToEntry);
    calls_ = LoadList<CallRecord>(folder_ / CallsFile, RecordJson::ToCallFromStore);
    // Load takes no lock; it runs from the constructor before the object can be shared.
    IndexCalls();
}

void PhoneStore::IndexCalls()
{
    // The index holds positions in calls_ and is rebuilt from scratch, since any change to calls_
    // invalidates them.
    callLists_.clear();
    for (std::size_t i = 0; i < calls_.size(); ++i) {
        // A record is in the list of its own type; missed calls of the other code are in both.
        callLists_[calls_[i].type].push_back(i);
        if (calls_[i].type != CallType::Missed && calls_[i].HasCallType(CallType::Missed))
            callLists_[CallType::Missed].push_back(i);
    }
}

bool PhoneStore::Replace(const PhoneContent& content)
{
    std::lock_guard lock(mutex_);
    // Everything is made in a staging folder first and then moved in place of the old data.
    const fs::path incoming = folder_ / ".incoming";
    const fs::path outgoing = folder_ / ".outgoing";
    std::error_code error;
    // Leftovers from an earlier failed Replace are removed first. create_directories returns false
    // if incoming still exists, which ends the call.
    fs::remove_all(incoming, error);
    fs::remove_all(outgoing, error);
    if (!fs::create_directories(incoming, error))
        return false;

    // The && chain stops at the first failed write and skips the rest.
    bool written = WriteFile(incoming / FactsFile, ToText(RecordJson::FromFacts(content.facts))) &&
        WriteFile(incoming / CardsFile, ToText(ToArray(content.cards, RecordJson::FromCard))) &&
        WriteFile(incoming / DirectoryFile, ToText(ToArray(content.directory, RecordJson::FromEntry))) &&
        WriteFile(incoming / CallsFile, ToText(ToArray(content.calls, RecordJson::FromCallForStore)));
    for (const char* sub : {RecordingsFolder, PicturesFolder, RingtonesFolder})
        written = written && fs::create_directories(incoming / sub, error);
    for (const auto& [path, bytes] : content.recordingFiles) {
        const std::optional<fs::path> relative = RecordingPath(path);
        // A recording path that RecordingPath refuses fails the whole Replace.
        written = written && relative;
        if (written) {
            const fs::path file = incoming / RecordingsFolder / *relative;
            fs::create_directories(file.parent_path(), error);
            written = !error && WriteFile(file, bytes);
        }
    }
    for (const auto& [kind, files] :
         {std::pair{PicturesFolder, &content.pictures}, std::pair{RingtonesFolder, &content.ringtones}}) {
        for (const auto& [name, bytes] : *files) {
            // A picture or ringtone name that fails IsValidMediaName also fails the whole Replace;
            // nothing is skipped silently.
            const std::optional<std::string> disk = IsValidMediaName(name) ? DiskName(name) : std::nullopt;
            written = written && disk && WriteFile(incoming / kind / *disk, bytes);
        }
    }
    if (!written) {
        fs::remove_all(incoming, error);
        return false;
    }

    const std::vector<std::string> entries = {FactsFile,        CardsFile,      DirectoryFile,  CallsFile,
                                              RecordingsFolder, PicturesFolder, RingtonesFolder};
    fs::create_directories(outgoing, error);
    std::vector<std::string> moved;
    for (const std::string& entry : entries) {
        // Old entries that do not exist yet, as on a first fill, are simply not moved.
        if (!fs::exists(folder_ / entry))
            continue;
        fs::rename(folder_ / entry, outgoing / entry, error);
        if (error)
            break;
        moved.push_back(entry);
    }
    std::vector<std::string> placed;
    if (!error) {
        for (const std::string& entry : entries) {
            fs::rename(incoming / entry, folder_ / entry, error);
            if (error)
                break;
            placed.push_back(entry);
        }
    }
    // Rollback first returns the placed entries to incoming, then the old ones from outgoing,
    // ignoring errors while undoing.
    if (error) {
        std::error_code undo;
        for (const std::string& entry : placed)
            fs::rename(folder_ / entry, incoming / entry, undo);
        for (const std::string& entry : moved)
            fs::rename(outgoing / entry, folder_ / entry, undo);
        fs::remove_all(incoming, undo);
        fs::remove_all(outgoing, undo);
        return false;
    }
    fs::remove_all(incoming, error);
    fs::remove_all(outgoing, error);
    // Memory changes only now, after the disk holds the new data.
    facts_ = content.facts;
    cards_ = content.cards;
    directory_ = content.directory;
    calls_ = content.calls;
    IndexCalls();
    return true;
}

DeviceFacts PhoneStore::Facts() const
{
    std::lock_guard lock(mutex_);
    return facts_;
}

std::vector<Card> PhoneStore::Cards() const
{
    std::lock_guard lock(mutex_);
    return cards_;
}

std::vector<DirectoryEntry> PhoneStore::Directory() const
{
    std::lock_guard lock(mutex_);
    return directory_;
}

std::vector<CallRecord> PhoneStore::Calls() const
{
    std::lock_guard lock(mutex_);
    return calls_;
}

std::size_t PhoneStore::CardCount() const
{
    std::lock_guard lock(mutex_);
    return cards_.size();
}

std::size_t PhoneStore::DirectoryCount() const
{
    std::lock_guard lock(mutex_);
    return directory_.size();
}

std::size_t PhoneStore::CallCount() const
{
    std::lock_guard lock(mutex_);
    // Counts only records for which IsCall holds. The per-type overload counts index entries
    // instead, so a missed call listed under two types counts in each.
    return static_cast<std::size_t>(
        std::count_if(calls_.begin(), calls_.end(), [](const CallRecord& r) { return r.IsCall(); }));
}

std::size_t PhoneStore::CallCount(int calltype) const
{
    std::lock_guard lock(mutex_);
    const auto list = callLists_.find(calltype);
    return list == callLists_.end() ? 0 : list->second.size();
}

std::vector<Card> PhoneStore::CardWindow(std::size_t first, std::size_t end) const
{
    std::lock_guard lock(mutex_);
    return WindowOf(cards_, first, end);
}

std::vector<DirectoryEntry> PhoneStore::DirectoryWindow(std::size_t first, std::size_t end) const
{
    std::lock_guard lock(mutex_);
    return WindowOf(directory_, first, end);
}

std::vector<CallRecord> PhoneStore::CallWindow(int calltype, std::size_t first, std::size_t end) const
{
    std::lock_guard lock(mutex_);
    std::vector<CallRecord> window;
    const auto list = callLists_.find(calltype);
    if (list == callLists_.end())
        return window;
    // Positions refer to the type's index list, not to calls_. With a list of 5, first 3 and end
    // 10 give its entries 3 and 4.
    for (std::size_t position = first; position < std::min(end, list->second.size()); ++position)
        window.push_back(calls_[list->second[position]]);
    return window;
}

int PhoneStore::UsedMegabytes() const
{
    std::lock_guard lock(mutex_);
    std::uintmax_t bytes = 0;
    std::error_code error;
    // Sums every regular file under the folder, staging leftovers included. An iteration error
    // ends the walk and the sum so far is used.
    for (auto it = fs::recursive_directory_iterator(folder_, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        if (it->is_regular_file(error))
            bytes += it->file_size(error);
    }
    // Rounds up to whole mebibytes: 1 byte gives 1, 1048577 bytes give 2, 0 gives 0.
    return static_cast<int>((bytes + (1u << 20) - 1) >> 20);
}

bool PhoneStore::StoreCards(const std::vector<Card>& batch, bool reset)
{
    std::lock_guard lock(mutex_);
    return AppendAndWrite(cards_, batch, reset, folder_ / CardsFile, RecordJson::FromCard);
}

bool PhoneStore::StoreDirectory(const std::vector<DirectoryEntry>& batch, bool reset)
{
    std::lock_guard lock(mutex_);
    return AppendAndWrite(directory_, batch, reset, folder_ / DirectoryFile, RecordJson::FromEntry);
}

std::vector<std::string> PhoneStore::RecordingNames(std::size_t first, std::size_t end) const
{
    std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    std::size_t position = 0;
    // Recordings are numbered across all records in order. Records holding 2 and 3 recordings with
    // first 1 and end 4 give positions 1, 2 and 3.
    for (const CallRecord& record : calls_) {
        for (const Recording& recording : record.recordings) {
            if (position >= end)
                return names;
            if (position++ >= first)
                names.push_back(RecordingName(record, recording));
        }
    }
    return names;
}

std::size_t PhoneStore::RecordingCount() const
{
    std::lock_guard lock(mutex_);
    std::size_t count = 0;
    for (const CallRecord& record : calls_)
        count += record.recordings.size();
    return count;
}

std::optional<CallRecord> PhoneStore::CallWithIndex(int indexRecord) const
{
    std::lock_guard lock(mutex_);
    // The first record with a matching indexRecord wins.
    const auto record = std::find_if(calls_.begin(), calls_.end(),
                                     [indexRecord](const CallRecord& r) { return r.indexRecord == indexRecord; });
    if (record == calls_.end())
        return std::nullopt;
    return *record;
}

std::optional<fs::path> PhoneStore::RecordingFile(const std::string& path) const
{
    // Takes no lock and does not check that a record lists the path; ReadRecording does that.
    const std::optional<fs::path> relative = RecordingPath(path);
    if (!relative)
        return std::nullopt;
    return folder_ / RecordingsFolder / *relative;
}

std::optional<std::string> PhoneStore::ReadRecording(const std::string& path) const
{
    std::lock_guard lock(mutex_);
    // Only files that a record lists are served, whatever the request names.
    const bool listed = std::any_of(calls_.begin(), calls_.end(), [&path](const CallRecord& record) {
        return std::any_of(record.recordings.begin(), record.recordings.end(),
                           [&path](const Recording& recording) { return recording.path == path; });
    });
    if (!listed)
        return std::nullopt;
    const std::optional<fs::path> file = RecordingFile(path);
    return file ? ReadFile(*file) : std::nullopt;
}

fs::path PhoneStore::MediaFolder(MediaKind kind) const
{
    return folder_ / (kind == MediaKind::Picture ? PicturesFolder : RingtonesFolder);
}

std::vector<std::string> PhoneStore::MediaFiles(MediaKind kind) const
{
    // Takes no lock; MediaCount and Media call it with mutex_ held. The result is sorted by disk
    // name bytes, so the order follows the UTF-8 names.
    std::vector<std::string> diskNames;
    std::error_code error;
    for (auto it = fs::directory_iterator(MediaFolder(kind), error); !error && it != fs::directory_iterator();
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (it->is_regular_file(error) && IsPlainComponent(name))
            diskNames.push_back(name);
    }
    std::sort(diskNames.begin(), diskNames.end());
    return diskNames;
}

std::size_t PhoneStore::MediaCount(MediaKind kind) const
{
    std::lock_guard lock(mutex_);
    return MediaFiles(kind).size();
}

std::vector<MediaItem> PhoneStore::Media(MediaKind kind) const
{
    std::lock_guard lock(mutex_);
    std::vector<MediaItem> items;
    for (const std::string& diskName : MediaFiles(kind)) {
        // Gbk maps the disk name back to the device's name bytes. Size and duration start at 0.
        MediaItem item{Gbk(diskName), 0, 0};
        const fs::path file = MediaFolder(kind) / diskName;
        std::error_code error;
        item.size = static_cast<long long>(fs::file_size(file, error));
        // Duration is read only for ringtones; an unreadable file or unknown length leaves 0.
        if (kind == MediaKind::Ringtone) {
            if (const std::optional<std::string> bytes = ReadFile(file))
                item.duration = Sound::DurationSeconds(*bytes).value_or(0);
        }
        items.push_back(std::move(item));
    }
    return items;
}

bool PhoneStore::IsValidMediaName(const std::string& name)
{
    const std::optional<std::string> disk = DiskName(name);
    // Applies the same test that StoreMedia, HasMedia and DestroyMedia apply to a name.
    return disk && IsPlainComponent(*disk);
}

bool PhoneStore::HasMedia(MediaKind kind, const std::string& name) const
{
    std::lock_guard lock(mutex_);
    const std::optional<std::string> disk = DiskName(name);
    std::error_code error;
    return disk && IsPlainComponent(*disk) && fs::is_regular_file(MediaFolder(kind) / *disk, error);
}

bool PhoneStore::StoreMedia(MediaKind kind, const std::string& name, const std::string& bytes)
{
    std::lock_guard lock(mutex_);
    const std::optional<std::string> disk = DiskName(name);
    if (!disk || !IsPlainComponent(*disk))
        return false;
    std::error_code error;
    fs::create_directories(MediaFolder(kind), error);
    // Writing through WriteFile means an existing file of that name is replaced whole or kept
    // unchanged.
    return !error && WriteFile(MediaFolder(kind) / *disk, bytes);
}

bool PhoneStore::DestroyMedia(MediaKind kind, const std::string& name)
{
    std::lock_guard lock(mutex_);
    const std::optional<std::string> disk = DiskName(name);
    if (!disk || !IsPlainComponent(*disk))
        return false;
    std::error_code error;
    // True only when a file was actually removed; an unknown name gives false.
    return fs::remove(MediaFolder(kind) / *disk, error) && !error;
}

} // namespace Standin
