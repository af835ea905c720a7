// The data folder: what survives, what is refused, and what a failed write leaves.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "harness/TempEnvironment.h"
#include "standin/PhoneStore.h"
#include "standin/SampleData.h"
#include "tests/standin/PhoneFixture.h"

namespace StandinTest {
namespace {

namespace fs = std::filesystem;
using Standin::MediaKind;
using Standin::PhoneStore;

Standin::DirectoryEntry Entry(const std::string& name)
{
    Standin::DirectoryEntry entry;
    entry.name = name;
    return entry;
}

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

class StoreTest : public ::testing::Test {
protected:
    Harness::TempEnvironment environment;
    fs::path folder = environment.Root() / "data";
};

TEST_F(StoreTest, EmptyFolderIsATelephoneWithoutData)
{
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
        PhoneStore store(folder);
        ASSERT_TRUE(store.Replace(Standin::MakeSample(SmallSample())));
        ASSERT_TRUE(store.StoreCards({{Gbk(L"新卡"), "XK", "10086", 2}}, false));
        ASSERT_TRUE(store.StoreMedia(MediaKind::Picture, Gbk(L"新图.jpg"), "jpeg bytes"));
    }
    PhoneStore reloaded(folder);
    const Standin::PhoneContent sample = Standin::MakeSample(SmallSample());
    ASSERT_EQ(reloaded.Cards().size(), 13u);
    EXPECT_EQ(reloaded.Cards().back().name, Gbk(L"新卡"));
    EXPECT_EQ(reloaded.Directory(), sample.directory);
    ASSERT_EQ(reloaded.Calls().size(), sample.calls.size());
    EXPECT_EQ(reloaded.RecordingNames().size(), sample.recordingFiles.size());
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
    EXPECT_FALSE(fs::exists(environment.Root() / "up.wav"));
    EXPECT_FALSE(fs::exists(folder / "up.wav"));
    EXPECT_EQ(store.Media(MediaKind::Ringtone).size(), 3u);
    EXPECT_TRUE(fs::exists(folder / "ringtones" / "昞.wav"));
    EXPECT_FALSE(store.DestroyMedia(MediaKind::Ringtone, "../ringtones/" + Gbk(L"铃声.wav")));
    EXPECT_TRUE(store.DestroyMedia(MediaKind::Ringtone, Gbk(L"铃声.wav")));
    EXPECT_FALSE(store.DestroyMedia(MediaKind::Ringtone, Gbk(L"铃声.wav")));
}

TEST_F(StoreTest, OnlyListedRecordingsAreServed)
{
    PhoneStore store(folder);
    ASSERT_TRUE(store.Replace(Standin::MakeSample(SmallSample())));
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
    EXPECT_FALSE(store.StoreCards({{"b", "B", "2", 0}}, true));
    ASSERT_EQ(store.Cards().size(), 1u);
    EXPECT_EQ(store.Cards()[0].name, "a");
    EXPECT_EQ(PhoneStore(folder).Cards(), store.Cards());
}

TEST_F(StoreTest, UnreadableDataFileIsReportedNotIgnored)
{
    fs::create_directories(folder);
    std::ofstream(folder / "cards.json") << "[ { \"name\" : 1 } ]";
    EXPECT_THROW(PhoneStore{folder}, std::runtime_error);
}

} // namespace
} // namespace StandinTest
