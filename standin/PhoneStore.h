#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "standin/Records.h"

namespace Standin {

enum class MediaKind { Picture, Ringtone };

// Everything a sample telephone starts with; see SampleData.
struct PhoneContent {
    DeviceFacts facts;
    std::vector<Card> cards;
    std::vector<DirectoryEntry> directory;
    std::vector<CallRecord> calls;
    std::map<std::string, std::string> recordingFiles; // device path -> file bytes
    std::map<std::string, std::string> pictures; // GBK name -> file bytes
    std::map<std::string, std::string> ringtones; // GBK name -> file bytes
};

// The telephone's data, kept in a data folder and in memory. Every change is written to the folder
// before it shows in memory, so a failed write leaves both as they were. Safe to use from several
// threads: each call takes the store's lock.
//
// Folder layout: device.json, cards.json, directory.json, calls.json (JSON, texts as the telephone
// holds them), recordings/<device path>, pictures/<name>, ringtones/<name> (names in UTF-8 on disk).
class PhoneStore {
public:
    // Loads the folder, creating it when missing; an empty folder is a telephone with no data.
    // Throws std::runtime_error when a data file cannot be read.
    explicit PhoneStore(std::filesystem::path folder);

    const std::filesystem::path& Folder() const { return folder_; }

    // Replaces everything in the folder with `content`. False when it could not be written.
    bool Replace(const PhoneContent& content);

    DeviceFacts Facts() const;
    std::vector<Card> Cards() const;
    std::vector<DirectoryEntry> Directory() const;
    std::vector<CallRecord> Calls() const;
    // Megabytes the data takes in the folder.
    int UsedMegabytes() const;

    // Counts and windows, without copying the lists: a window holds the items with the 0-based
    // positions `first` up to (not including) `end`, cut to the list.
    std::size_t CardCount() const;
    std::size_t DirectoryCount() const;
    // Records in the call lists: the call-record count.
    std::size_t CallCount() const;
    // Records in the list of one call type (CallRecord::HasCallType).
    std::size_t CallCount(int calltype) const;
    std::vector<Card> CardWindow(std::size_t first, std::size_t end) const;
    std::vector<DirectoryEntry> DirectoryWindow(std::size_t first, std::size_t end) const;
    // The window of the list of one call type.
    std::vector<CallRecord> CallWindow(int calltype, std::size_t first, std::size_t end) const;

    // Appends a batch, after emptying the list when `reset` is set.
    bool StoreCards(const std::vector<Card>& batch, bool reset);
    bool StoreDirectory(const std::vector<DirectoryEntry>& batch, bool reset);

    // The telephone's list of recordings: every recording of every record, in record order. The
    // names of the positions `first` up to (not including) `end`, cut to the list.
    std::vector<std::string> RecordingNames(std::size_t first, std::size_t end) const;
    std::size_t RecordingCount() const;
    // The record with this index; nothing when there is none.
    std::optional<CallRecord> CallWithIndex(int indexRecord) const;
    // Bytes of the recording with this device path; nothing when no record has it.
    std::optional<std::string> ReadRecording(const std::string& path) const;

    // Pictures or ringtones, ordered by name.
    std::vector<MediaItem> Media(MediaKind kind) const;
    std::size_t MediaCount(MediaKind kind) const;
    // Whether `name` (GBK) can be a file of the data folder: one path component, valid GBK.
    static bool IsValidMediaName(const std::string& name);
    bool HasMedia(MediaKind kind, const std::string& name) const;
    // Stores the file under its name, replacing one of the same name.
    bool StoreMedia(MediaKind kind, const std::string& name, const std::string& bytes);
    // False when there is no such item or it could not be removed.
    bool DestroyMedia(MediaKind kind, const std::string& name);

private:
    std::filesystem::path MediaFolder(MediaKind kind) const;
    std::vector<std::string> MediaFiles(MediaKind kind) const;
    std::optional<std::filesystem::path> RecordingFile(const std::string& path) const;
    void Load();
    // Rebuilds callLists_ from calls_.
    void IndexCalls();

    std::filesystem::path folder_;
    mutable std::mutex mutex_;
    DeviceFacts facts_;
    std::vector<Card> cards_;
    std::vector<DirectoryEntry> directory_;
    std::vector<CallRecord> calls_;
    // For each call type that records have, the positions in calls_ of the records of its list
    // (CallRecord::HasCallType), in order.
    std::map<int, std::vector<std::size_t>> callLists_;
};

} // namespace Standin
