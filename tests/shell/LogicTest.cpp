/*
 * Unit tests for shell logic that needs no window. They cover the shipped initials table and
 * Initials::Convert, ReadDeviceInfo's label texts and the order it fills its counts,
 * MakeProblemText and Util::ProblemList's numbering and truncation, and UiThread::Batches'
 * hand-over order. The table is read from firstchar.txt under the program's root path, and
 * SampleDeviceInfo supplies one complete device reply that the device-info tests copy and alter.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/shell/DeviceInfo.h"
#include "app/shell/ErrorBox.h"
#include "app/shell/Initials.h"
#include "app/shell/UiThread.h"
#include "json/Elements.h"
#include "util/Paths.h"
#include "util/StringOp.h"

namespace {

// Reads the file as raw bytes; a missing file gives an empty string, which the tests catch with
// their size or empty checks.
std::string ReadTable()
{
    std::ifstream file(Util::Text::StringOp::ToUTF8(Util::GetRootFilePath() + L"/firstchar.txt"), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// All nine members, correctly typed; freespace is fractional so that the whole-megabyte label can
// be checked.
json::Object SampleDeviceInfo()
{
    return json::Object{
        {"serialnum", json::String("SN-001")}, {"softversion", json::String("V1.2")}, {"freespace", json::Number(12.9)},
        {"totalspace", json::Number(2048)},    {"cardnum", json::Number(17)},         {"callnum", json::Number(5)},
        {"ringnum", json::Number(3)},          {"record_duration", json::Number(3)},  {"recordnum", json::Number(8)}};
}

} // namespace

TEST(InitialsTest, ShippedTableCoversTheGb2312HanziRowsWithLetters)
{
    const std::string table = ReadTable();
    // The shipped file must be exactly kTableSize bytes.
    ASSERT_EQ(table.size(), static_cast<std::size_t>(Initials::kTableSize));
    // 张 (D5 C5) at 3514 and 三 (C8 FD) at 2348.
    EXPECT_EQ(table[3514], 'z');
    EXPECT_EQ(table[2348], 's');
    // Every position must be a lowercase letter apart from the five listed.
    for (std::size_t i = 0; i < table.size(); ++i) {
        const bool letter = table[i] >= 'a' && table[i] <= 'z';
        // Only the five empty positions at the end of row D7 hold no letter.
        const bool emptyPosition = i >= 3755 && i < 3760;
        EXPECT_TRUE(letter || emptyPosition) << "position " << i;
    }
}

TEST(InitialsTest, ConvertsHanziCapitalsAndKeepsTheRest)
{
    const std::string table = ReadTable();
    ASSERT_FALSE(table.empty());
    struct Case {
        std::string text;
        std::string initials;
    };
    const std::vector<Case> cases{
        {"\xD5\xC5\xC8\xFD", {table[3514], table[2348]}},
        {"ABc1", "abc1"},
        // Full-width parenthesis: index -1215, outside the table, copied as it is.
        {"a\xA3\xA8"
         "b",
         "a\xA3\xA8"
         "b"},
        // Past the end of a short table is copied too; the same for a lone lead byte at the end.
        {"\xF7\xFE", "\xF7\xFE"},
        {"X\xD5", "x\xD5"},
    };
    // 6767 bytes, so position 6767 is one past its end.
    const std::string shortTable = table.substr(0, 6767);
    for (const Case& c : cases)
        EXPECT_EQ(Initials::Convert(shortTable, c.text), c.initials) << c.text;
    // With the full table, the same pair that the short table left alone reads position 6767.
    EXPECT_EQ(Initials::Convert(table, "\xF7\xFE"), std::string(1, table[6767]));
}

TEST(DeviceInfoTest, ReadsTheNineValuesAsTheLabelsShowThem)
{
    int cards = -1;
    int rings = -1;
    // Besides the texts, the card and ring counts come back through the two reference arguments.
    const DeviceInfoTexts texts = ReadDeviceInfo(SampleDeviceInfo(), cards, rings);
    EXPECT_EQ(texts.serialNumber, L"SN-001");
    EXPECT_EQ(texts.softwareVersion, L"V1.2");
    // 12.9 becomes "12M": the fraction is dropped, not rounded.
    EXPECT_EQ(texts.freeSpace, L"12M");
    EXPECT_EQ(texts.totalSpace, L"2048M");
    EXPECT_EQ(texts.cardCount, L"17");
    EXPECT_EQ(texts.callCount, L"5");
    EXPECT_EQ(texts.ringCount, L"3");
    EXPECT_EQ(texts.recordingTime, L"3小时");
    EXPECT_EQ(texts.recordingCount, L"8");
    EXPECT_EQ(cards, 17);
    EXPECT_EQ(rings, 3);
}

TEST(DeviceInfoTest, MissingOrMistypedMemberThrowsAfterTheCountsReadBeforeIt)
{
    json::Object withoutRings = SampleDeviceInfo();
    withoutRings.Erase(withoutRings.Find("ringnum"));
    int cards = 0;
    int rings = 0;
    // ringnum is missing, so the call throws after cardnum was already stored (17) and rings keeps
    // the caller's 0.
    EXPECT_THROW(ReadDeviceInfo(withoutRings, cards, rings), json::Exception);
    EXPECT_EQ(cards, 17);
    EXPECT_EQ(rings, 0);

    json::Object textCount = SampleDeviceInfo();
    textCount["cardnum"] = json::String("17");
    cards = 0;
    // A string where a number belongs throws before cards is written.
    EXPECT_THROW(ReadDeviceInfo(textCount, cards, rings), json::Exception);
    EXPECT_EQ(cards, 0);
}

TEST(ProblemTextTest, NumbersEachProblemAboveItsOwnRule)
{
    // The rule under each problem is 36 em dashes.
    const std::wstring rule(36, L'\u2014');
    EXPECT_EQ(MakeProblemText({}), L"");
    // A line break inside a problem is kept as it is; only the start gets a number.
    EXPECT_EQ(MakeProblemText({L"第一行\r\n续行", L"二"}),
              L"1. 第一行\r\n续行\r\n" + rule + L"\r\n2. 二\r\n" + rule + L"\r\n");
}

TEST(BatchesTest, HandsEveryPieceOverOnceInOrderTheFirstAtOnce)
{
    std::vector<std::vector<int>> handedOver;
    UiThread::Batches<int> pieces([&](std::vector<int>& batch) { handedOver.push_back(batch); });
    // Flushing with nothing added hands nothing over.
    pieces.Flush();
    EXPECT_TRUE(handedOver.empty());
    for (int piece = 0; piece < 5000; ++piece)
        pieces.Add(piece);
    pieces.Flush();
    pieces.Flush();
    ASSERT_FALSE(handedOver.empty());
    // The first piece is handed over alone, before the rest are batched.
    EXPECT_EQ(handedOver.front(), std::vector<int>{0});
    std::vector<int> all;
    for (const std::vector<int>& batch : handedOver) {
        // No batch is empty, and joined in order they give 0..4999 exactly once each.
        EXPECT_FALSE(batch.empty());
        all.insert(all.end(), batch.begin(), batch.end());
    }
    ASSERT_EQ(all.size(), 5000u);
    for (int piece = 0; piece < 5000; ++piece)
        ASSERT_EQ(all[piece], piece);
}

// A list of any length keeps its first hundred lines and ends with how many more there were.
TEST(ProblemTextTest, ALongListKeepsItsFirstLinesAndCountsTheRest)
{
    std::vector<std::wstring> lines;
    for (int i = 1; i <= 250; ++i)
        lines.push_back(L"问题" + std::to_wstring(i));
    const std::wstring text = MakeProblemText(lines);
    EXPECT_NE(text.find(L"100. 问题100\r\n"), std::wstring::npos);
    EXPECT_EQ(text.find(L"问题101"), std::wstring::npos);
    EXPECT_TRUE(text.ends_with(std::wstring(36, L'\u2014') + L"\r\n另有 150 个问题未列出。\r\n"))
        << text.substr(text.size() - 60);

    // Lines past the first hundred are counted, never made.
    Util::ProblemList problems(std::vector<std::wstring>(99, L"前"));
    int made = 0;
    for (int i = 0; i < 1000; ++i)
        problems.Add([&made] { return L"第" + std::to_wstring(++made); });
    EXPECT_EQ(made, 1);
    problems.Add(Util::ProblemList(lines));
    // 99 + 1000 + 250 = 1349.
    EXPECT_EQ(problems.Count(), 1349u);
    EXPECT_EQ(problems.Kept().size(), Util::ProblemList::kKept);
    // The list was already full, so the 250 added lines are counted but none is kept.
    EXPECT_EQ(problems.Kept().back(), L"第1");
    EXPECT_EQ(MakeProblemText(Util::ProblemList{}), L"");
}
