/*
 * Tests for the in-memory call-record index and for the tracking of which files its entries name.
 * The index keeps every element exactly as it was read, next to the record parsed from it when
 * there is one. Removal finds an entry by the record object it holds, not by the record's field
 * values. Contains compares tel, start time and the recording flag against every element. Saving
 * the index gives back the bytes that were read. NamedRecordings counts the entries that name each
 * file, matching different spellings of a path that lead to the same file.
 */
#include "app/records/calls/CallRecordIndex.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "app/records/calls/CallRecordFiles.h"
#include "app/records/calls/NamedRecordings.h"
#include "harness/Files.h"
#include "harness/TempEnvironment.h"
#include "util/StringOp.h"

namespace {

namespace fs = std::filesystem;

// Builds a received call with a recording whose rcPath comes from its start time, so no two
// records made here share a path: "2015-03-01 10:00:00" gives "/w/2015-03/2015-03-01
// 10:00:00.mp3".
std::shared_ptr<CallRecordInfo> Recording(const std::wstring& tel, const std::wstring& datetime, int indexRecord)
{
    auto record = std::make_shared<CallRecordInfo>();
    record->tel = tel;
    record->datetime = datetime;
    record->type = 1;
    record->IsRc = 1;
    record->indexRecord = indexRecord;
    record->rcPath = L"/w/2015-03/" + datetime + L".mp3";
    return record;
}

// All three entries share tel and indexRecord, so a match on fields alone could not pick out the
// middle one; only the record object tells them apart.
TEST(CallRecordIndex, ARecordRemovesItsOwnEntryNotTheFirstOfItsCall)
{
    // One call with three recordings: three entries that share "indexRecord".
    CallRecordIndex index;
    std::vector<std::shared_ptr<CallRecordInfo>> call;
    for (const wchar_t* time : {L"2015-03-01 10:00:00", L"2015-03-01 10:01:00", L"2015-03-01 10:02:00"}) {
        call.push_back(Recording(L"555", time, 9));
        index.Append(CallRecordToJson(*call.back()), call.back());
    }
    // Remove returns the element it took out, and the two left keep their order.
    const std::optional<json::UnknownElement> removed = index.Remove(call[1].get());
    ASSERT_TRUE(removed);
    EXPECT_EQ(CallRecordFromJson(removed->As<json::Object>())->datetime, L"2015-03-01 10:01:00");
    ASSERT_EQ(index.Size(), 2u);
    EXPECT_EQ(CallRecordFromJson(index.Element(0).As<json::Object>())->datetime, L"2015-03-01 10:00:00");
    EXPECT_EQ(CallRecordFromJson(index.Element(1).As<json::Object>())->datetime, L"2015-03-01 10:02:00");
    // Gone once: a second removal, or a record without an entry, finds nothing.
    EXPECT_FALSE(index.Remove(call[1].get()));
    // Same tel, time and indexRecord as call[0], which is still indexed, yet not removed: entries
    // are matched by the record object alone.
    const auto stranger = Recording(L"555", L"2015-03-01 10:00:00", 9);
    EXPECT_FALSE(index.Remove(stranger.get()));
    EXPECT_EQ(index.Size(), 2u);
}

// Contains searches every element, so the order in which rows are checked does not matter.
TEST(CallRecordIndex, TheDuplicateTestLooksAtTheWholeIndexForEveryRecord)
{
    CallRecordIndex index;
    const auto first = Recording(L"555", L"2015-03-01 10:00:00", 1);
    const auto second = Recording(L"666", L"2015-03-02 10:00:00", 2);
    index.Append(CallRecordToJson(*first), first);
    index.Append(CallRecordToJson(*second), second);
    // Rows checked in the reverse order of the index: each is still found.
    for (const auto& row : {second, first})
        EXPECT_TRUE(index.Contains(row->tel, row->datetime, true));
    // The flag must agree: a record with a recording is not found when asked for one without, and
    // tel and time must match whole, not as prefixes.
    EXPECT_FALSE(index.Contains(L"555", L"2015-03-01 10:00:00", false));
    EXPECT_FALSE(index.Contains(L"555", L"2015-03-01 10:00", true));
    EXPECT_FALSE(index.Contains(L"55", L"2015-03-01 10:00:00", true));
}

// Three kinds of element that are not usable records: a bare string, an object with a numeric tel,
// and an object with no start time.
TEST(CallRecordIndex, ElementsThatAreNoRecordsNeverMatch)
{
    CallRecordIndex index;
    index.Append(json::String("stray"));
    json::Object wrongTypes;
    wrongTypes["tel"] = json::Number(555);
    wrongTypes["datetime"] = json::String("2015-03-01 10:00:00");
    wrongTypes["IsRc"] = json::Number(1);
    index.Append(wrongTypes);
    json::Object partial;
    partial["tel"] = json::String("555");
    index.Append(partial);
    EXPECT_FALSE(index.Contains(L"555", L"2015-03-01 10:00:00", true));
    // They are kept for the file all the same.
    EXPECT_EQ(index.Element(0), json::UnknownElement(json::String("stray")));
    EXPECT_EQ(index.Element(2), json::UnknownElement(partial));
}

// Most entries are held as their records alone; saved, every element is what was read, byte for
// byte, whether its record gives it back or not.
TEST(CallRecordIndex, ElementsAreSavedAsTheyWereRead)
{
    const auto plain = Recording(L"555", L"2015-03-01 10:00:00", 1);
    // Each variant holds a value the parsed record might not give back exactly: a fractional
    // duration, a negative zero, and a key the record has no field for.
    json::Array elements{{CallRecordToJson(*plain)}};
    for (const auto& [key, value] : std::initializer_list<std::pair<const char*, json::UnknownElement>>{
             {"duration", json::Number(35.5)}, {"chanel", json::Number(-0.0)}, {"extra", json::String("kept")}}) {
        json::Object changed = CallRecordToJson(*plain);
        changed[key] = value;
        elements.push_back(changed);
    }
    // The same members in reverse order; saving from the record would restore the usual order, so
    // this checks that the element as read is what gets written.
    const json::Object form = CallRecordToJson(*plain);
    json::Object reordered;
    for (auto member = form.End(); member != form.Begin();)
        reordered.Insert(*--member);
    elements.push_back(reordered);
    elements.push_back(json::String("no record"));

    CallRecordIndex index;
    for (const json::UnknownElement& element : elements) {
        std::shared_ptr<CallRecordInfo> record;
        if (element.Is<json::Object>())
            record = CallRecordFromJson(element.As<json::Object>());
        index.Append(element, record);
    }
    // The same elements are saved twice, once straight from the array and once from the index, and
    // every file the first save writes must match the second byte for byte.
    const Harness::TempEnvironment env;
    const fs::path whole = env.Root() / "whole";
    const fs::path held = env.Root() / "held";
    fs::create_directories(whole);
    fs::create_directories(held);
    ASSERT_TRUE(SaveCallRecordFiles(Util::Text::StringOp::FromUTF8(whole.string()), elements).indexWritten);
    ASSERT_TRUE(SaveCallRecordFiles(Util::Text::StringOp::FromUTF8(held.string()), index).indexWritten);
    for (const auto& file : fs::directory_iterator(whole))
        EXPECT_EQ(Harness::ReadFile(held / file.path().filename()), Harness::ReadFile(file.path())) << file.path();
    EXPECT_EQ(Harness::ReadFile(whole / "thjl.dat"), CallRecords::IndexText(elements));
    // SaveIndexFile on its own must also write the text as it was read.
    fs::remove(held / "thjl.dat");
    ASSERT_TRUE(CallRecords::SaveIndexFile(Util::Text::StringOp::FromUTF8(held.string()), index));
    EXPECT_EQ(Harness::ReadFile(held / "thjl.dat"), CallRecords::IndexText(elements));
}

// A file is named as long as one entry names it, written any way that leads to it.
TEST(NamedRecordings, AFileStaysNamedUntilItsLastEntryGoes)
{
    CallRecordIndex index;
    const auto first = Recording(L"555", L"2015-03-01 10:00:00", 1);
    // Two files joined by ";", the first with an "@42" suffix; the second record names the first
    // file through "..", "." and a repeated folder.
    first->rcPath = L"/w/2015-03/a.mp3@42;/w/2015-03/b.mp3";
    const auto second = Recording(L"666", L"2015-03-01 10:00:00", 2);
    second->rcPath = L"/w/2015-03/../2015-03/./a.mp3";
    index.Append(first);
    index.Append(second);
    index.Append(json::String("no record"));
    CallRecords::NamedRecordings named(index);
    // The suffixed and unsuffixed forms of a.mp3 both count as named, and so does b.mp3 written
    // with a doubled slash.
    for (const wchar_t* file : {L"/w/2015-03/a.mp3", L"/w/2015-03/a.mp3@42", L"/w//2015-03/b.mp3"})
        EXPECT_TRUE(named.IsNamed(file)) << file;
    EXPECT_FALSE(named.IsNamed(L"/w/2015-03/c.mp3"));
    // Releasing the second record leaves a.mp3 named, because the first record still names it.
    named.Release(second->rcPath);
    EXPECT_TRUE(named.IsNamed(L"/w/2015-03/a.mp3"));
    // Once the last entry naming each file is gone, neither file is named.
    named.Release(first->rcPath);
    EXPECT_FALSE(named.IsNamed(L"/w/2015-03/a.mp3"));
    EXPECT_FALSE(named.IsNamed(L"/w/2015-03/b.mp3"));
}

} // namespace
