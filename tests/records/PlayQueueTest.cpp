/*
 * Drives PlayQueue through start, next, previous and skip, checking which item is current, whether
 * it can play and the line naming skipped items; PlayText's name and time formatting is checked
 * last. PlayThrough plays a queue as the dialog does, so cases only list which items fail.
 */
#include "app/records/player/PlayQueue.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// The skipped line names items by their file stem, as in 甲 or 丁.
const std::vector<std::wstring> kPaths = {L"/rec/2015-03-05/甲.spx", L"/rec/2015-03-05/乙.spx",
                                          L"/rec/2015-03-06/丙.spx", L"/rec/2015-03-06/丁.spx"};

// count must stay within the four paths.
std::vector<std::wstring> First(int count)
{
    return std::vector<std::wstring>(kPaths.begin(), kPaths.begin() + count);
}

// Plays the queue the way the dialog does: from the start, each item to its end or its failure.
// Returns the items tried, in order.
std::vector<int> PlayThrough(PlayQueue& queue, const std::set<int>& failing)
{
    std::vector<int> tried;
    // Start returns false for an empty queue, so nothing is tried and Current stays -1.
    bool more = queue.Start();
    while (more) {
        tried.push_back(queue.Current());
        more = failing.count(queue.Current()) ? queue.Skip() : queue.Next();
    }
    return tried;
}

TEST(PlayQueue, PlaysInOrderPassingOverWhatFails)
{
    const struct {
        int count;
        std::set<int> failing;
        std::vector<int> tried;
        int last;
        // Example {4, {0, 3}}: 0 fails and is skipped to 1, 1 and 2 play on, 3 fails and Skip
        // returns false; 3 stays current, not playable, and the line names 甲、丁 in queue order.
        const wchar_t* skipped;
    } cases[] = {
        {0, {}, {}, -1, L""},
        {3, {}, {0, 1, 2}, 2, L""},
        {3, {1}, {0, 1, 2}, 2, L"无法播放，已跳过：乙"},
        {4, {0, 3}, {0, 1, 2, 3}, 3, L"无法播放，已跳过：甲、丁"},
        {2, {0, 1}, {0, 1}, 1, L"无法播放，已跳过：甲、乙"},
    };
    for (const auto& c : cases) {
        PlayQueue queue(First(c.count));
        EXPECT_EQ(PlayThrough(queue, c.failing), c.tried) << c.count;
        EXPECT_EQ(queue.Current(), c.last) << c.count;
        // Playable only when there is a current item and it did not fail.
        EXPECT_EQ(queue.Playable(), c.last >= 0 && !c.failing.count(c.last)) << c.count;
        EXPECT_EQ(queue.SkippedLine(), c.skipped) << c.count;
    }
}

TEST(PlayQueue, PreviousAndNextStopAtTheEndsAndPassOverFailedItems)
{
    PlayQueue queue(First(4));
    // Before Start there is no current item, so no path and no next.
    EXPECT_EQ(queue.CurrentPath(), L"");
    EXPECT_FALSE(queue.HasNext());
    EXPECT_FALSE(queue.Next());
    ASSERT_TRUE(queue.Start());
    EXPECT_FALSE(queue.HasPrevious());
    EXPECT_FALSE(queue.Previous());
    EXPECT_EQ(queue.Current(), 0);

    // 乙 fails on the way forward; going back from 丙 passes over it.
    ASSERT_TRUE(queue.Next());
    // Skipping 乙 moves forward to 丙; Previous from 丙 then passes over the failed 乙 to 甲.
    ASSERT_TRUE(queue.Skip());
    EXPECT_EQ(queue.Current(), 2);
    ASSERT_TRUE(queue.Previous());
    EXPECT_EQ(queue.Current(), 0);
    ASSERT_TRUE(queue.Next());
    EXPECT_EQ(queue.CurrentPath(), kPaths[2]);
    ASSERT_TRUE(queue.Next());
    EXPECT_FALSE(queue.HasNext());
    EXPECT_FALSE(queue.Next());
    EXPECT_EQ(queue.Current(), 3);
    EXPECT_TRUE(queue.Playable());
}

TEST(PlayQueue, AFailureAfterPreviousGoesOnBackward)
{
    PlayQueue queue(First(4));
    ASSERT_TRUE(queue.Start());
    ASSERT_TRUE(queue.Next());
    ASSERT_TRUE(queue.Next());
    // Back from 丙 to 乙; a failure now continues backward, to 甲.
    ASSERT_TRUE(queue.Previous());
    ASSERT_TRUE(queue.Skip());
    EXPECT_EQ(queue.Current(), 0);

    // Nothing left behind the first: it stays current, marked, and nothing plays.
    EXPECT_FALSE(queue.HasPrevious());
    // With nothing behind 甲 it stays current and marked, and Skip returns false.
    EXPECT_FALSE(queue.Skip());
    EXPECT_EQ(queue.Current(), 0);
    EXPECT_FALSE(queue.Playable());
    EXPECT_EQ(queue.SkippedLine(), L"无法播放，已跳过：甲、乙");
    // Skipping again names it once.
    EXPECT_FALSE(queue.Skip());
    EXPECT_EQ(queue.SkippedLine(), L"无法播放，已跳过：甲、乙");
    // Next from 甲 still passes over the failed 乙.
    ASSERT_TRUE(queue.Next());
    EXPECT_EQ(queue.Current(), 2);
}

TEST(PlayText, NamesAndTimes)
{
    // The title wins when given; otherwise the file name without its extension, or whole when it
    // has none.
    EXPECT_EQ(PlayText::Name(L"/rec/2015-03-05/2015-03-05 10.20.30.spx", L""), L"2015-03-05 10.20.30");
    EXPECT_EQ(PlayText::Name(L"/rec/无扩展名", L""), L"无扩展名");
    EXPECT_EQ(PlayText::Name(L"/rec/a.spx", L"会议录音"), L"会议录音");

    // Times drop partial seconds and clamp below zero to 0:00; under an hour they read m:ss, from
    // 3600000 ms h:mm:ss.
    const struct {
        long long milliseconds;
        const wchar_t* text;
    } cases[] = {
        {-40, L"0:00"},  {0, L"0:00"},     {999, L"0:00"},      {1000, L"0:01"},
        {2500, L"0:02"}, {65000, L"1:05"}, {3599999, L"59:59"}, {3600000, L"1:00:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlayText::Time(c.milliseconds), c.text) << c.milliseconds;
}

} // namespace
