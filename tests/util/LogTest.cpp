#include "util/Log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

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

    Util::SetWriteLog(false);
    EXPECT_FALSE(Util::WriteLog(file.wstring(), "write", "x"));
    EXPECT_FALSE(std::filesystem::exists(file));

    Util::SetWriteLog(true);
    EXPECT_TRUE(Util::WriteLog(file.wstring(), "write", "{\n\t\"a\" : 1\n}"));
    EXPECT_TRUE(Util::WriteLog(file.wstring(), "", ""));
    const std::string text = readFile(file);
    const std::regex expected(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d \{\r\n\t"a" : 1\r\n\}:write\r\n)"
                              R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d :\r\n)");
    EXPECT_TRUE(std::regex_match(text, expected)) << text;

    EXPECT_FALSE(Util::WriteLog((tmp.path() / "none/log.log").wstring(), "t", "x"));
    EXPECT_FALSE(std::filesystem::exists(tmp.path() / "none"));
}

} // namespace
