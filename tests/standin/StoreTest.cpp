// The data folder: what survives, what is refused, and what a failed write leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "harness/TempEnvironment.h"
#include "standin/PhoneStore.h"
#include "standin/SampleData.h"
#include "tests/standin/PhoneFixture.h"

namespace StandinTest {
namespace {

namespace fs = std::filesystem;
using Standin::MediaKind;
using Standin::PhoneStore;

// Builds a directory entry with only its name set, so directory lists can be compared by name
// alone.
Standin::DirectoryEntry Entry(const std::string& name)
{
    Standin::DirectoryEntry entry;
    entry.name = name;
    return entry;
}

// With 12 cards, a card window from 10 to 15 holds exactly the last two and one from 12 on holds
// none, which the window test relies on; the other counts are kept low so each Replace and reload
// stays quick.
Standin::SampleOptions SmallSample()
{
    Standin::SampleOptions options;
    options.cards = 12;
    options.directoryEntries = 8;
    options.calls = 6;
    options.localRecordings = 1;
    options.ringtones = 2;
    options.pictures = 1;
    options.maxRecordingSeconds = 3;
    return options;
}

// Each test gets its own temporary environment; "data" under it is not made here, so a test sees
// what the store constructor creates for itself.
class StoreTest : public ::testing::Test {
protected:
    Harness::TempEnvironment environment;
    fs::path folder = environment.Root() / "data";
};

TEST_F(StoreTest, EmptyFolderIsATelephoneWithoutData)
{
    // A store opened on a missing folder creates the folder and starts with empty lists, yet its
    // facts already carry a serial number.
    PhoneStore store(folder);
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(store.Cards().empty());
    EXPECT_TRUE(store.Calls().empty());
    EXPECT_TRUE(store.Media(MediaKind::Ringtone).empty());
    EXPECT_FALSE(store.Facts().serialnum.empty());
}

TEST_F(StoreTest, SampleAndChangesSurviveAReload)
{
    {
        // The inner scope destroys this store before the reload, so everything checked afterwards
        // must come from the files on disk.
        PhoneStore store(folder);
        ASSERT_TRUE(store.Replace(Standin::MakeSample(SmallSample())));
        // Appended with reset false after the 12 sample cards, the new card gives 13 in all and
        // comes last.
        ASSERT_TRUE(store.StoreCards({{Gbk(L"新卡"), "XK", "10086", 2}}, false));
        ASSERT_TRUE(store.StoreMedia(MediaKind::Picture, Gbk(L"新图.jpg"), "jpeg bytes"));
    }
    PhoneStore reloaded(folder);
    // Built again from the same options; comparing it with the reloaded data relies on MakeSample
    // giving the same content each time.
    const Standin::PhoneContent sample = Standin::MakeSample(SmallSample());
    ASSERT_EQ(reloaded.Cards().size(), 13u);
    EXPECT_EQ(reloaded.Cards().back().name, Gbk(L"新卡"));
    EXPECT_EQ(reloaded.Directory(), sample.directory);
    ASSERT_EQ(reloaded.Calls().size(), sample.calls.size());
    EXPECT_EQ(reloaded.RecordingCount(), sample.recordingFiles.size());
    for (const auto& [path, bytes] : sample.recordingFiles)
        EXPECT_EQ(reloaded.ReadRecording(path), bytes);
    EXPECT_TRUE(reloaded.HasMedia(MediaKind::Picture, Gbk(L"新图.jpg")));
    // No staging files are left behind.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
        EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
}

TEST_F(StoreTest, ResetEmptiesTheListBeforeTheBatch)
{
    PhoneStore store(folder);
    ASSERT_TRUE(store.StoreDirectory({Entry("甲"), Entry("乙")}, false));
    // Reset true empties the list before adding the batch, so "甲" and "乙" are gone; with false
    // there would be three entries.
    ASSERT_TRUE(store.StoreDirectory({Entry("丙")}, true));
    ASSERT_EQ(store.Directory().size(), 1u);
    EXPECT_EQ(store.Directory()[0].name, "丙");
}

TEST_F(StoreTest, MediaNamesMustBePlainFileNamesInGbk)
{
    struct Case {
        std::string name;
        bool valid;
    };
    // Each name goes both to the static check and to a real store, and the store must accept
    // exactly the names the check accepts.
    const Case cases[] = {
        {Gbk(L"铃声.wav"), true},
        {Gbk(L"昞.wav"), true}, // GBK trail byte 0x5C is no separator here
        {"ring tone (1).mp3", true},
        {"", false},
        {".", false},
        {"..", false},
        {".hidden", false},
        {"../up.wav", false},
        {"a/b.wav", false},
        {std::string("a\0b", 3), false},
        {"\x81", false}, // a lead byte without its trail
        {"\xff\xff.wav", false}, // not GBK
    };
    PhoneStore store(folder);
    for (const Case& c : cases) {
        EXPECT_EQ(PhoneStore::IsValidMediaName(c.name), c.valid) << c.name;
        EXPECT_EQ(store.StoreMedia(MediaKind::Ringtone, c.name, "x"), c.valid) << c.name;
    }
    // The "../up.wav" case must not have escaped the ringtone folder into the data folder or its
    // parent.
    EXPECT_FALSE(fs::exists(environment.Root() / "up.wav"));
    EXPECT_FALSE(fs::exists(folder / "up.wav"));
    // Only the three valid names were stored, so no rejected name left a file behind.
    EXPECT_EQ(store.Media(MediaKind::Ringtone).size(), 3u);
    EXPECT_TRUE(fs::exists(folder / "ringtones" / "昞.wav"));
    // A name with a path in it is refused even though it leads to an existing file; the second
    // destroy of the plain name fails because the file is already gone.
    EXPECT_FALSE(store.DestroyMedia(MediaKind::Ringtone, "../ringtones/" + Gbk(L"铃声.wav")));
    EXPECT_TRUE(store.DestroyMedia(MediaKind::Ringtone, Gbk(L"铃声.wav")));
    EXPECT_FALSE(store.DestroyMedia(MediaKind::Ringtone, Gbk(L"铃声.wav")));
}

TEST_F(StoreTest, OnlyListedRecordingsAreServed)
{
    PhoneStore store(folder);
    ASSERT_TRUE(store.Replace(Standin::MakeSample(SmallSample())));
    // Only recordings the store lists are served, so another file in the data folder, reached with
    // or without "..", gives no value, and neither does the empty name.
    EXPECT_FALSE(store.ReadRecording("/../cards.json").has_value());
    EXPECT_FALSE(store.ReadRecording("/cards.json").has_value());
    EXPECT_FALSE(store.ReadRecording("").has_value());
}

TEST_F(StoreTest, FailedWriteKeepsTheDataAsItWas)
{
    PhoneStore store(folder);
    ASSERT_TRUE(store.StoreCards({{"a", "A", "1", 0}}, false));
    // A folder where the new file would be written makes the write fail, even for root.
    fs::create_directories(folder / ".cards.json.part" / "blocker");
    // With a folder occupying the staging name ".cards.json.part", the store cannot write the new
    // cards and must report failure.
    EXPECT_FALSE(store.StoreCards({{"b", "B", "2", 0}}, true));
    // The failed reset must leave the list in memory and the file as they were, so a fresh store
    // read from the folder sees the same single card.
    ASSERT_EQ(store.Cards().size(), 1u);
    EXPECT_EQ(store.Cards()[0].name, "a");
    EXPECT_EQ(PhoneStore(folder).Cards(), store.Cards());
}

TEST_F(StoreTest, WindowsAndCountsAnswerFromTheListsAsTheyStand)
{
    PhoneStore store(folder);
    Standin::SampleOptions options = SmallSample();
    // Forty calls give each call type enough records for several windows of five.
    options.calls = 40;
    Standin::PhoneContent content = Standin::MakeSample(options);
    // Changing record 1 to MissedOther ensures that type has at least one record to count and cut
    // windows from.
    content.calls[1].type = Standin::CallType::MissedOther;
    ASSERT_TRUE(store.Replace(content));
    // The lists of every call type, taken the long way from the whole list.
    const auto listOf = [](const std::vector<Standin::CallRecord>& calls, int calltype) {
        std::vector<Standin::CallRecord> list;
        std::copy_if(calls.begin(), calls.end(), std::back_inserter(list),
                     [calltype](const Standin::CallRecord& r) { return r.HasCallType(calltype); });
        return list;
    };
    // The same checks run on the live store, on a store reloaded from the folder, and again after
    // a second Replace.
    const auto check = [&](const PhoneStore& checked, const Standin::PhoneContent& expected) {
        for (int calltype = 0; calltype <= Standin::CallType::LocalRecording; ++calltype) {
            const std::vector<Standin::CallRecord> list = listOf(expected.calls, calltype);
            // Counts are checked only for types up to Missed, while windows are checked for every
            // type up to LocalRecording.
            if (calltype <= Standin::CallType::Missed) {
                EXPECT_EQ(checked.CallCount(calltype), list.size()) << "call type " << calltype;
            }
            // first steps by 5 up to the list size plus 5, so the last windows start at or past
            // the end of the list.
            for (std::size_t first = 0; first <= list.size() + 5; first += 5) {
                const std::vector<Standin::CallRecord> window = checked.CallWindow(calltype, first, first + 5);
                // The expected size is min(first + 5, max(size, first)) - first; for a list of 12,
                // first 10 gives min(15, 12) - 10 = 2 and first 15 gives min(20, 15) - 15 = 0.
                ASSERT_EQ(window.size(), std::min(first + 5, std::max(list.size(), first)) - first);
                for (std::size_t i = 0; i < window.size(); ++i)
                    EXPECT_EQ(window[i].indexRecord, list[first + i].indexRecord) << "call type " << calltype;
            }
        }
        // Without a type, CallCount counts only records for which IsCall holds.
        EXPECT_EQ(checked.CallCount(),
                  static_cast<std::size_t>(std::count_if(expected.calls.begin(), expected.calls.end(),
                                                         [](const Standin::CallRecord& r) { return r.IsCall(); })));
        // Names are expected in call order, and within a call in the order of its recordings.
        std::vector<std::string> recordings;
        for (const Standin::CallRecord& record : expected.calls) {
            for (const Standin::Recording& recording : record.recordings)
                recordings.push_back(Standin::RecordingName(record, recording));
        }
        // More than three recordings are needed for the window from 2 to 3 and the read from the
        // end to test anything.
        ASSERT_GT(recordings.size(), 3u);
        EXPECT_EQ(checked.RecordingCount(), recordings.size());
        EXPECT_EQ(checked.RecordingNames(0, recordings.size() + 5), recordings);
        // The end bound is exclusive, so the window from 2 to 3 holds one name.
        EXPECT_EQ(checked.RecordingNames(2, 3), std::vector<std::string>{recordings[2]});
        EXPECT_TRUE(checked.RecordingNames(recordings.size(), recordings.size() + 1).empty());
        EXPECT_EQ(checked.CallWithIndex(expected.calls[5].indexRecord)->tel, expected.calls[5].tel);
        // An index that no record has gives an empty result.
        EXPECT_FALSE(checked.CallWithIndex(-7));
        EXPECT_EQ(checked.CardCount(), expected.cards.size());
        // The window from 10 to 15 on 12 cards is clipped to the last two; a window starting at 12
        // and the empty range from 5 to 5 return nothing.
        EXPECT_EQ(checked.CardWindow(10, 15),
                  std::vector<Standin::Card>(expected.cards.begin() + 10, expected.cards.end()));
        EXPECT_TRUE(checked.CardWindow(12, 17).empty());
        EXPECT_TRUE(checked.CardWindow(5, 5).empty());
        EXPECT_EQ(checked.DirectoryCount(), expected.directory.size());
        EXPECT_EQ(checked.DirectoryWindow(0, 3),
                  std::vector<Standin::DirectoryEntry>(expected.directory.begin(), expected.directory.begin() + 3));
    };
    check(store, content);
    check(PhoneStore(folder), content);

    // A new content replaces the lists the windows are cut from.
    content.calls.erase(content.calls.begin(), content.calls.begin() + 7);
    ASSERT_TRUE(store.Replace(content));
    check(store, content);
    // With reset true, the single new card replaces all twelve.
    ASSERT_TRUE(store.StoreCards({{Gbk(L"新卡"), "XK", "10086", 2}}, true));
    EXPECT_EQ(store.CardCount(), 1u);
    EXPECT_EQ(store.CardWindow(0, 5).at(0).tel, "10086");
}

TEST_F(StoreTest, UnreadableDataFileIsReportedNotIgnored)
{
    fs::create_directories(folder);
    // The file is valid JSON, but its card has a number for its name; the constructor must throw
    // rather than open with no cards.
    std::ofstream(folder / "cards.json") << "[ { \"name\" : 1 } ]";
    EXPECT_THROW(PhoneStore{folder}, std::runtime_error);
}

} // namespace
} // namespace StandinTest
