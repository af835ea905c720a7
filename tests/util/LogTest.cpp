/*
 * Tests Util::WriteLog through files in a temporary folder: the global on/off switch set by
 * SetWriteLog, the form of each line, and how a log past kTrafficLogLimit starts again while
 * keeping one ".1" file beside it. readFile returns raw bytes, so the checks see the "\r\n"
 * endings exactly as written. lineNumbers parses a rotated log back into the numbers of
 * numberedLine lines, so a lost, repeated or torn line shows up as a gap or a -1. Each test sets
 * the switch itself before writing, because it is shared state.
 */
#include "util/Log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "TempFolder.h"

namespace {

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(TrafficLog, LinesAndSwitch)
{
    TempFolder tmp;
    const auto file = tmp.path() / "vexlo_log.log";

    // With the switch off, WriteLog reports false and creates no file.
    Util::SetWriteLog(false);
    EXPECT_FALSE(Util::WriteLog(file.wstring(), "write", "x"));
    EXPECT_FALSE(std::filesystem::exists(file));

    Util::SetWriteLog(true);
    EXPECT_TRUE(Util::WriteLog(file.wstring(), "write", "{\n\t\"a\" : 1\n}"));
    EXPECT_TRUE(Util::WriteLog(file.wstring(), "", ""));
    const std::string text = readFile(file);
    // Each line is a timestamp, a space, the text with every "\n" turned into "\r\n", then ":" and
    // the tag, then "\r\n". An empty text and an empty tag still give a line holding the timestamp
    // and " :".
    const std::regex expected(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d \{\r\n\t"a" : 1\r\n\}:write\r\n)"
                              R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d :\r\n)");
    EXPECT_TRUE(std::regex_match(text, expected)) << text;

    // A missing folder makes the write fail, and WriteLog does not create that folder.
    EXPECT_FALSE(Util::WriteLog((tmp.path() / "none/log.log").wstring(), "t", "x"));
    EXPECT_FALSE(std::filesystem::exists(tmp.path() / "none"));
}

// Lines of about 100 kB numbered from 1, each the number then dots.
std::string numberedLine(int number)
{
    const std::string head = std::to_string(number) + " ";
    // The dots pad each line to exactly 100000 bytes; number 12, for example, gives "12 " followed
    // by 99997 dots.
    return head + std::string(100000 - head.size(), '.');
}

// The numbers of the lines of numberedLine in a log's text, in file order; -1 for a line of
// another form.
std::vector<int> lineNumbers(const std::string& text)
{
    std::vector<int> numbers;
    // Captures the number that follows the timestamp.
    const std::regex head(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d (\d+) )");
    std::size_t start = 0;
    // Walks the text line by line on "\r\n". Start reaches the text's size only if the text ends
    // with "\r\n", and the check after the loop relies on that.
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        const std::string line = text.substr(start, end - start);
        const std::size_t dots = line.find('.');
        std::smatch found;
        const std::string front = line.substr(0, dots);
        // A line counts only if the number is followed by dots and nothing else up to its last two
        // characters, and those are ":t", the tag the rotation test uses.
        const bool wellFormed = dots != std::string::npos && std::regex_match(front, found, head) &&
            line.find_first_not_of('.', dots) == line.size() - 2 && line.ends_with(":t");
        numbers.push_back(wellFormed ? std::stoi(found[1]) : -1);
    }
    EXPECT_EQ(start, text.size());
    return numbers;
}

TEST(TrafficLog, PastItsLimitTheLogStartsAgainBesideOnePreviousFile)
{
    TempFolder tmp;
    const auto file = tmp.path() / "vexlo_log.log";
    const auto previous = tmp.path() / "vexlo_log.log.1";
    Util::SetWriteLog(true);

    // Three limits' worth of lines: the log rotates twice and the oldest lines are gone.
    const int lines = static_cast<int>(3 * Util::kTrafficLogLimit / 100000);
    // Each line is just over 100000 bytes once the timestamp and tag are added, so this count
    // fills a little under three limits.
    for (int number = 1; number <= lines; ++number)
        ASSERT_TRUE(Util::WriteLog(file.wstring(), "t", numberedLine(number)));
    const std::string older = readFile(previous);
    const std::string newer = readFile(file);
    EXPECT_LE(older.size(), Util::kTrafficLogLimit);
    EXPECT_LE(newer.size(), Util::kTrafficLogLimit);
    EXPECT_GT(older.size() + newer.size(), Util::kTrafficLogLimit);
    // The two files hold the latest lines whole, one after another, none missing.
    const std::vector<int> olderLines = lineNumbers(older);
    const std::vector<int> newerLines = lineNumbers(newer);
    ASSERT_FALSE(olderLines.empty());
    ASSERT_FALSE(newerLines.empty());
    // A first kept number above 1 shows that the earliest lines were dropped.
    EXPECT_GT(olderLines.front(), 1);
    std::vector<int> all = olderLines;
    all.insert(all.end(), newerLines.begin(), newerLines.end());
    for (std::size_t i = 1; i < all.size(); ++i)
        ASSERT_EQ(all[i], all[i - 1] + 1) << i;
    EXPECT_EQ(all.back(), lines);
    // Only the log and one previous file exist, so rotation keeps no older files than that.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp.path()), std::filesystem::directory_iterator()), 2);

    // A line longer than the limit is written whole into a file of its own.
    const std::string huge(Util::kTrafficLogLimit + 10, 'x');
    ASSERT_TRUE(Util::WriteLog(file.wstring(), "t", huge));
    EXPECT_EQ(readFile(previous), newer);
    // 20 bytes of "YYYY-MM-DD HH:MM:SS ", then the text, then the 4 bytes of ":t\r\n".
    EXPECT_EQ(readFile(file).size(), 20 + huge.size() + 4);
    ASSERT_TRUE(Util::WriteLog(file.wstring(), "t", "after"));
    // The next write rotates again because the current file is already past the limit, so the huge
    // line moves to ".1".
    EXPECT_EQ(readFile(previous).size(), 20 + huge.size() + 4);
    EXPECT_TRUE(readFile(file).ends_with(" after:t\r\n"));
}

} // namespace
