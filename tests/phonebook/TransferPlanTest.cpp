/*
 * Checks how TransferPlan splits a count into 1-based inclusive spans, and how SheetNames builds
 * time-stamped .xls names. Windows gives no span for a count of zero, while Batches gives one
 * empty span.
 */
#include "app/phonebook/TransferPlan.h"

#include <gtest/gtest.h>

#include "app/phonebook/SheetNames.h"

namespace {

using TransferPlan::Span;

// Each span is inclusive at both ends. A count of 7 in windows of 5 gives 1..5 and then the short
// 6..7, and 120 in windows of 50 ends with 101..120.
TEST(TransferPlanTest, WindowsCoverTheCountWithAShortLastOne)
{
    const struct {
        int count;
        int size;
        std::vector<Span> windows;
    } cases[] = {
        {0, 5, {}},
        {4, 5, {{1, 4}}},
        {5, 5, {{1, 5}}},
        {7, 5, {{1, 5}, {6, 7}}},
        {120, 50, {{1, 50}, {51, 100}, {101, 120}}},
        {1, 50, {{1, 1}}},
    };
    for (const auto& c : cases) {
        // The table has no names, so the count labels a failing case.
        SCOPED_TRACE(c.count);
        EXPECT_EQ(TransferPlan::Windows(c.count, c.size), c.windows);
    }
}

TEST(TransferPlanTest, BatchesOfTenAndOneEmptyBatchForNothing)
{
    EXPECT_EQ(TransferPlan::Batches(25, 10), (std::vector<Span>{{1, 10}, {11, 20}, {21, 25}}));
    EXPECT_EQ(TransferPlan::Batches(10, 10), (std::vector<Span>{{1, 10}}));
    // Zero items still yield a single batch whose Size() is 0, so a loop over the result runs
    // once.
    const std::vector<Span> none = TransferPlan::Batches(0, 10);
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none[0].Size(), 0);
}

TEST(TransferPlanTest, SheetNamesCarryTheTimeToTheMillisecond)
{
    // The fields go from year down to millisecond. The expected name writes 14:07:09.123 as
    // 14_07_09.123, with underscores in place of colons.
    const SheetNames::LocalTime time{2015, 3, 5, 14, 7, 9, 123};
    EXPECT_EQ(SheetNames::SheetName(SheetNames::kContactPrefix, time), L"通讯录2015-03-05 14_07_09.123.xls");
    EXPECT_EQ(SheetNames::SheetName(SheetNames::kGroupPrefix, {2024, 12, 31, 0, 0, 0, 7}),
              L"集团名片2024-12-31 00_00_00.007.xls");
    // The current time is unknown here, so only the prefix and the length are checked. The length
    // can be checked because every field is zero-padded to a fixed width, as 00_00_00.007 shows.
    EXPECT_EQ(NewGroupSheetName().rfind(L"集团名片", 0), 0u);
    EXPECT_EQ(NewContactSheetName().size(), std::wstring(L"通讯录2015-03-05 14_07_09.123.xls").size());
}

} // namespace
