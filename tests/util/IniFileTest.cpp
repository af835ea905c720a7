#include "util/IniFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TempFolder.h"

namespace {

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

TEST(IniFile, LoadRules)
{
    TempFolder tmp;
    const std::string path = (tmp.path() / "a.ini").string();
    const struct {
        std::string text;
        std::string section;
        std::string key;
        std::string value;
        size_t sections;
    } cases[] = {
        {"a=1\nb=2\n", "", "a", "", 0}, // no header: nothing kept
        {"k=1\r\n[S]\r\nm=2\r\n", "S", "k", "1", 1}, // pending entry joins the next section
        {" [S]\nk=1\n", "S", "k", "", 0}, // a leading blank is no header
        {"\xEF\xBB\xBF[S]\nk=1\n", "S", "k", "", 0}, // nor is a byte-order mark
        {"[S]\nk = a=b\n", "S", "k ", " a=b", 1}, // nothing trimmed; later "=" in the value
        {"[]\nk=1\n[T]\n", "T", "k", "1", 1}, // the empty name waits too
        {"[S]\nk=v" + std::string("\0x", 2) + "\nq=2\n", "S", "k", "v", 1}, // NUL ends the line
    };
    for (const auto& c : cases) {
        writeFile(path, c.text);
        Util::IniFile ini(path);
        EXPECT_EQ(ini.Sections().size(), c.sections) << c.text;
        EXPECT_EQ(ini.GetPropertyValue(c.section, c.key), c.value) << c.text;
    }
}

TEST(IniFile, LongLinesAreReadInPieces)
{
    TempFolder tmp;
    const std::string path = (tmp.path() / "a.ini").string();
    writeFile(path, "[S]\n" + std::string(4095, 'x') + "k=v\n");
    Util::IniFile ini(path);
    EXPECT_EQ(ini.GetPropertyValue("S", "k"), "v");
}

TEST(IniFile, CommentsAndDuplicatesRoundTrip)
{
    TempFolder tmp;
    const std::string path = (tmp.path() / "a.ini").string();
    writeFile(path, "[S]\r\n;note\r\nk=a=b\r\n[T]\r\nx=1\r\n[S]\r\ny=2\r\n");
    {
        Util::IniFile ini(path);
        EXPECT_EQ(ini.GetPropertyValue("S", "k"), "a=b");
        EXPECT_EQ(ini.GetPropertyValue("S", "y"), ""); // only the first section of a name counts
        EXPECT_EQ(ini.GetSectionProperties("S"), (std::map<std::string, std::string>{{"k", "a=b"}}));
        ini.Save("");
    }
    EXPECT_EQ(readFile(path), "[S]\r\n;note\r\nk=a=b\r\n[T]\r\nx=1\r\n[S]\r\ny=2\r\n");
}

TEST(IniFile, DestructorSavesOnlyUnsavedChanges)
{
    TempFolder tmp;
    const std::string path = (tmp.path() / "setting.dat").string();
    {
        Util::IniFile ini(path);
        ini.SetPropertyValue("PathSetting", "Contact", "/home/u/\xE9\x80\x9A");
        ini.SetPropertyValue("PathSetting", "Contact", "/c");
        ini.SetPropertyValue("New", "k", "v");
    }
    EXPECT_EQ(readFile(path), "[PathSetting]\r\nContact=/c\r\n[New]\r\nk=v\r\n");

    {
        Util::IniFile ini(path);
        ini.SetPropertyValue("New", "k", "w");
        ini.Save("");
        writeFile(path, "changed elsewhere");
    }
    EXPECT_EQ(readFile(path), "changed elsewhere");

    {
        Util::IniFile ini(path);
    }
    EXPECT_EQ(readFile(path), "changed elsewhere"); // only read: never written back
}

TEST(IniFile, UnwritableTargetKeepsFlags)
{
    TempFolder tmp;
    const std::string good = (tmp.path() / "b.ini").string();
    {
        Util::IniFile ini;
        ini.Load(good);
        ini.SetPropertyValue("S", "k", "v");
        ini.Save((tmp.path() / "missing/dir.ini").string());
    }
    // The failed save left the change unsaved, so the destructor wrote it to the loaded file.
    EXPECT_EQ(readFile(good), "[S]\r\nk=v\r\n");
}

} // namespace
