// The telephone's side of the phone-book transfers against the stand-in telephone.
#include "app/phonebook/DeviceBook.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "tests/phonebook/PhonebookTestSupport.h"
#include "tests/standin/PhoneFixture.h"

namespace {

using Standin::Fault;
using Standin::FaultKind;
using StandinTest::PhoneFixture;
using TransferPlan::Span;
namespace Type = Data::ResourceType;

// Opens each test on a telephone holding 7 cards and 120 group-directory entries, the counts that
// CountsOfTheTwoBooks reads back.
class DeviceBookTest : public PhoneFixture {
protected:
    Standin::SampleOptions Sample() const override { return PhonebookTest::BookSample(7, 120); }

    std::vector<std::pair<int, int>> Windows() const
    {
        // Each window the telephone was asked for, as the pair its query carried: zero-based first
        // and last index. Reading 7 cards five at a time gives {0,4} and {5,6}.
        return PhonebookTest::Heard(phone->Requests(), 0, Data::Method::QueryChildren);
    }
    std::vector<std::pair<int, int>> Batches() const
    {
        // Each batch sent, as the pair its create request carried: the reset flag, then the record
        // count. 25 cards with a reset give {1,10}, {0,10}, {0,5}.
        return PhonebookTest::Heard(phone->Requests(), 0, Data::Method::Create);
    }

    // Reads a book, noting the windows the events report.
    template <class Record>
    std::optional<std::vector<Record>> Read(int type, int count, int window, Record (*fromJson)(const json::Object&))
    {
        DeviceBook::ReadEvents events;
        // The events report one-based spans, unlike the requests: the window asked for as {0,4}
        // starts as {1,5}.
        events.windowStarts = [this](const Span& span) { started.push_back(span); };
        events.windowFailed = [this](const Span& span) { failed.push_back(span); };
        // Receives the running total of records read, and a failed window adds nothing to it. With
        // the second of three windows refused it goes 50, then 70.
        events.progress = [this](int read) { progress.push_back(read); };
        return DeviceBook::Read<Record>(type, count, window, fromJson, events);
    }

    static std::vector<Data::CardInfo> Cards(int count)
    {
        std::vector<Data::CardInfo> cards;
        // Names and numbers carry the index from 1, so no two cards are alike. The first card's
        // number is 13800138001.
        for (int i = 1; i <= count; ++i)
            cards.push_back({L"卡片" + std::to_wstring(i), L"kp", L"1380013" + std::to_wstring(8000 + i), L"2"});
        return cards;
    }

    // Read's events fill these during one test; gtest builds a new fixture for each test, so they
    // start empty.
    std::vector<Span> started;
    std::vector<Span> failed;
    std::vector<int> progress;
};

TEST_F(DeviceBookTest, CountsOfTheTwoBooks)
{
    EXPECT_EQ(DeviceBook::GetCount(Type::ContactCards), 7);
    EXPECT_EQ(DeviceBook::GetCount(Type::GroupDirectory), 120);
    // A refused count request makes GetCount give nothing rather than a number.
    phone->Inject(Fault(FaultKind::Refuse).For("getcount"));
    EXPECT_EQ(DeviceBook::GetCount(Type::ContactCards), std::nullopt);
}

TEST_F(DeviceBookTest, ACountBeyondTheBoundIsAFailedRead)
{
    constexpr int bound = Data::DeviceRequest::MaxListedCount;
    // A count equal to the bound is read as it is. One more, a far larger one or a negative one is
    // a failed read.
    const struct {
        long long announced;
        std::optional<int> read;
    } cases[] = {{bound, bound}, {bound + 1LL, std::nullopt}, {1000000000, std::nullopt}, {-1, std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.announced);
        // The telephone announces c.announced as the group directory's count in place of its real
        // 120.
        phone->Inject(Fault(FaultKind::InflateCount).For("getcount", Type::GroupDirectory).Counting(c.announced));
        EXPECT_EQ(DeviceBook::GetCount(Type::GroupDirectory), c.read);
    }
}

TEST_F(DeviceBookTest, SevenCardsComeInTwoWindowsOfFiveAndTwo)
{
    const std::vector<Data::CardInfo> cards = Read(Type::ContactCards, 7, 5, &Data::CardInfo::CardFromJson).value();
    EXPECT_EQ(Windows(), (std::vector<std::pair<int, int>>{{0, 4}, {5, 6}}));
    EXPECT_EQ(started, (std::vector<Span>{{1, 5}, {6, 7}}));
    EXPECT_EQ(progress, (std::vector<int>{5, 7}));
    ASSERT_EQ(cards.size(), 7u);
    // Cards come back in the telephone's stored order, so the i-th card read is checked against
    // the i-th stored one. The type number is compared as its decimal text.
    const std::vector<Standin::Card> stored = phone->Store().Cards();
    for (std::size_t i = 0; i < cards.size(); ++i) {
        EXPECT_EQ(cards[i].name, Util::Text::StringOp::ToUnicode(stored[i].name));
        EXPECT_EQ(cards[i].type, std::to_wstring(stored[i].type));
    }
}

TEST_F(DeviceBookTest, EntriesComeInWindowsOfFiftyAndAFailedWindowIsSkipped)
{
    // Skip(1) lets the first query through and refuses the next one, the window {50,99}. The
    // events report that window as {51,100}.
    phone->Inject(Fault(FaultKind::Refuse).For("query.children", Type::GroupDirectory).Skip(1));
    const std::vector<Data::InnerContactInfo> entries =
        Read(Type::GroupDirectory, 120, 50, &Data::InnerContactInfo::FromJson).value();
    EXPECT_EQ(Windows(), (std::vector<std::pair<int, int>>{{0, 49}, {50, 99}, {100, 119}}));
    EXPECT_EQ(failed, (std::vector<Span>{{51, 100}}));
    EXPECT_EQ(progress, (std::vector<int>{50, 70}));
    ASSERT_EQ(entries.size(), 70u);
    // The failed window leaves a gap rather than shifting the rest: entry 50 of the result is
    // entry 100 of the telephone, the first of the third window.
    EXPECT_EQ(entries[50].name, Util::Text::StringOp::FromUTF8(phone->Store().Directory()[100].name));
}

TEST_F(DeviceBookTest, NoWindowIsAskedForOnceTheLinkIsLost)
{
    // The telephone goes away after the first window.
    DeviceBook::ReadEvents events;
    events.windowStarts = [](const Span&) {};
    events.windowFailed = [](const Span&) {};
    // Unplugging at the first progress report, after window {0,49}, makes the read give nothing
    // and ask for no further window.
    events.progress = [this](int) { phone->Unplug(); };
    EXPECT_EQ(DeviceBook::Read<Data::InnerContactInfo>(Type::GroupDirectory, 120, 50, &Data::InnerContactInfo::FromJson,
                                                       events),
              std::nullopt);
    EXPECT_EQ(Windows(), (std::vector<std::pair<int, int>>{{0, 49}}));
}

TEST_F(DeviceBookTest, ChildWithoutAKeyEndsTheRead)
{
    // A group-directory child read as a card lacks "pyt".
    EXPECT_THROW(Read(Type::GroupDirectory, 3, 5, &Data::CardInfo::CardFromJson), json::Exception);
}

TEST_F(DeviceBookTest, TwentyFiveCardsGoInBatchesWithTheResetOnlyOnTheFirst)
{
    std::vector<int> sent;
    int awaited = 0;
    std::vector<std::wstring> problems;
    // The events hold two callbacks. The first gets the running total of records the telephone
    // took. The second is called when the end of the send has to wait for an answer.
    const DeviceBook::SendResult result = DeviceBook::Send<Data::SyncContact>(
        Cards(25), true, {[&](int count) { sent.push_back(count); }, [&] { ++awaited; }}, problems);
    EXPECT_EQ(Batches(), (std::vector<std::pair<int, int>>{{1, 10}, {0, 10}, {0, 5}}));
    EXPECT_EQ(sent, (std::vector<int>{10, 20, 25}));
    EXPECT_EQ(awaited, 0) << "every batch was answered in its exchange";
    EXPECT_EQ(result.taken, 25);
    EXPECT_FALSE(result.linkLost);
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(phone->Store().Cards().size(), 25u);
}

TEST_F(DeviceBookTest, RefusedAndFailedBatchesAreReportedAndTheOthersStillGo)
{
    // Skip(1) refuses the second batch, records 11 to 20, with a code and a message of the
    // telephone's own.
    phone->Inject(Fault(FaultKind::Refuse).For("create", Type::ContactCards).Skip(1).Refusing(4, "存储已满"));
    // The third batch gets no answer at all, its resend neither: a failed exchange, and no time
    // is given for a late answer.
    phone->Inject(Fault(FaultKind::Silence).For("create", Type::ContactCards).Skip(2).Times(2));
    std::vector<int> sent;
    int awaited = 0;
    std::vector<std::wstring> problems;
    const DeviceBook::SendResult result = DeviceBook::Send<Data::SyncContact>(
        Cards(25), false, {[&](int count) { sent.push_back(count); }, [&] { ++awaited; }}, problems,
        std::chrono::milliseconds(0));
    // Only the first batch was taken. Refused and unanswered batches add nothing to the running
    // total.
    EXPECT_EQ(sent, (std::vector<int>{10}));
    EXPECT_EQ(awaited, 1) << "the end of the sync says it waits for the third batch's answer";
    EXPECT_EQ(result.taken, 10);
    // Each lost batch is reported by its one-based range of records.
    EXPECT_EQ(problems,
              (std::vector<std::wstring>{L"其中 11 到 20 条记录同步失败。", L"其中 21 到 25 条记录同步失败。"}));
    // Without a reset the 7 stored cards stay, and the 10 taken ones are added to them.
    EXPECT_EQ(phone->Store().Cards().size(), 7u + 10u);
}

TEST_F(DeviceBookTest, RefusedFirstBatchOfAResetSendsNothingMore)
{
    phone->Inject(Fault(FaultKind::Refuse).For("create", Type::GroupDirectory));
    Data::InnerContactInfo entry;
    entry.name = L"张三";
    const std::vector<Data::InnerContactInfo> entries(25, entry);
    std::vector<std::wstring> problems;
    const DeviceBook::SendResult result =
        DeviceBook::Send<Data::SyncInnerContact>(entries, true, {[](int) {}}, problems);
    EXPECT_EQ(result.taken, 0);
    // A refused first batch of a reset stops the send: one create is heard, all 25 records are
    // reported, and the directory keeps its 120 entries.
    EXPECT_EQ(Batches().size(), 1u);
    EXPECT_EQ(problems, (std::vector<std::wstring>{L"其中 1 到 25 条记录同步失败。"}));
    EXPECT_EQ(phone->Store().Directory().size(), 120u);
}

TEST_F(DeviceBookTest, NoRecordsSendNothingAndTheBookStays)
{
    std::vector<std::wstring> problems;
    const DeviceBook::SendResult result =
        DeviceBook::Send<Data::SyncInnerContact>(std::vector<Data::InnerContactInfo>{}, true, {[](int) {}}, problems);
    // With no records no batch goes out, so no reset reaches the telephone and its 120 entries
    // stay.
    EXPECT_TRUE(Batches().empty());
    EXPECT_EQ(result.taken, 0);
    EXPECT_EQ(phone->Store().Directory().size(), 120u);
}

TEST_F(DeviceBookTest, NoBatchIsSentOnceTheLinkIsLostAndTheRestIsReported)
{
    std::vector<std::wstring> problems;
    // The telephone goes away after taking the first batch.
    const DeviceBook::SendResult result =
        DeviceBook::Send<Data::SyncContact>(Cards(25), true, {[this](int) { phone->Unplug(); }}, problems);
    // The first batch's reset left the telephone with only its 10 cards. linkLost is set, and
    // records 11 to 25 are reported as one range.
    EXPECT_EQ(Batches(), (std::vector<std::pair<int, int>>{{1, 10}}));
    EXPECT_EQ(result.taken, 10);
    EXPECT_TRUE(result.linkLost);
    EXPECT_EQ(problems, std::vector<std::wstring>{L"其中 11 到 25 条记录同步失败。"});
    EXPECT_EQ(phone->Store().Cards().size(), 10u);
}

} // namespace
