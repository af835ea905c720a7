/*
 * Tests the file and folder helpers that take wide-string paths: creating, reading, writing,
 * renaming and destroying files, building folder paths, matching name patterns, removing trees and
 * finding base folders. Each test works inside a TempFolder and reads results back through
 * readFile, apart from the helpers under test. Several tests check what a failing call leaves
 * behind: the old content, no stray staging file and no half-built folder.
 */
#include "util/FileOps.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "TempFolder.h"
#include "util/Paths.h"

namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(Files, CreateExistReadWrite)
{
    TempFolder tmp;
    // A non-ASCII name checks that a wide path reaches the same file that a UTF-8 path on disk
    // names.
    const std::wstring file = tmp.wide("\u5F20.txt");
    EXPECT_FALSE(Util::File::Exist(file));
    EXPECT_TRUE(Util::File::Create(file));
    std::ofstream(tmp.path() / "\u5F20.txt") << "keep";
    // Create fails on an existing file and leaves its content untouched.
    EXPECT_FALSE(Util::File::Create(file));
    EXPECT_EQ(readFile(tmp.path() / "\u5F20.txt"), "keep");
    // Create does not make missing parent folders.
    EXPECT_FALSE(Util::File::Create(tmp.wide("missing/a.txt")));

    // File::Exist and Folder::Exist tell files from folders, each rejecting the other kind.
    EXPECT_FALSE(Util::File::Exist(tmp.wide()));
    EXPECT_FALSE(Util::Folder::Exist(file));
    EXPECT_TRUE(Util::Folder::Exist(tmp.wide()));

    // Content with a zero byte and CRLF comes back byte for byte, 5 bytes long.
    EXPECT_TRUE(Util::File::WriteAllContent(file, std::string("a\0\r\nb", 5)));
    EXPECT_EQ(Util::File::ReadAllContent(file), std::string("a\0\r\nb", 5));
    EXPECT_EQ(Util::File::GetLength(file), 5u);
    EXPECT_TRUE(Util::File::WriteAllContent(file, ""));
    EXPECT_EQ(Util::File::ReadAllContent(file), "");
    // A missing file reads as empty, with length 0, the same as an empty file.
    EXPECT_EQ(Util::File::ReadAllContent(tmp.wide("none")), "");
    EXPECT_EQ(Util::File::GetLength(tmp.wide("none")), 0u);
}

TEST(Files, FailedWriteKeepsTheOldContent)
{
    TempFolder tmp;
    const std::wstring file = tmp.wide("index.dat");
    ASSERT_TRUE(Util::File::WriteAllContent(file, "old"));
    // A file-size limit makes the write fail half way, as a full disk would.
    signal(SIGXFSZ, SIG_IGN);
    rlimit previous{};
    getrlimit(RLIMIT_FSIZE, &previous);
    rlimit small = previous;
    small.rlim_cur = 16;
    setrlimit(RLIMIT_FSIZE, &small);
    const bool written = Util::File::WriteAllContent(file, std::string(1000, 'n'));
    setrlimit(RLIMIT_FSIZE, &previous);
    EXPECT_FALSE(written);
    EXPECT_EQ(readFile(tmp.path() / "index.dat"), "old");
    // A single entry shows that no staging file was left beside the original.
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path()), {}), 1);
}

TEST(Files, RenameNeverReplaces)
{
    TempFolder tmp;
    ASSERT_TRUE(Util::File::WriteAllContent(tmp.wide("a"), "A"));
    ASSERT_TRUE(Util::File::WriteAllContent(tmp.wide("b"), "B"));
    // Rename onto an existing name fails and leaves the target's content "B".
    EXPECT_FALSE(Util::File::Rename(tmp.wide("a"), tmp.wide("b")));
    EXPECT_EQ(readFile(tmp.path() / "b"), "B");
    EXPECT_TRUE(Util::File::Rename(tmp.wide("a"), tmp.wide("c")));
    EXPECT_TRUE(Util::File::Destroy(tmp.wide("c")));
    EXPECT_FALSE(Util::File::Destroy(tmp.wide("c")));
    fs::create_directory(tmp.path() / "empty");
    EXPECT_FALSE(Util::File::Destroy(tmp.wide("empty"))); // files only
    EXPECT_TRUE(fs::is_directory(tmp.path() / "empty"));
}

TEST(Files, CreateNeverEmptiesAnUnreadableFile)
{
    // The test needs a file its owner cannot read, which root can always read.
    if (geteuid() == 0)
        GTEST_SKIP() << "every file is readable to root";
    TempFolder tmp;
    std::ofstream(tmp.path() / "locked") << "keep";
    // Mode 0200 makes the file write-only, so Create cannot read it before acting.
    chmod((tmp.path() / "locked").c_str(), 0200);
    EXPECT_FALSE(Util::File::Create(tmp.wide("locked")));
    chmod((tmp.path() / "locked").c_str(), 0600);
    EXPECT_EQ(readFile(tmp.path() / "locked"), "keep");
}

TEST(Files, WriteAllContentToANameNearTheLengthLimit)
{
    TempFolder tmp;
    // The name is 254 characters, one below the common 255-byte limit for a file name; the write
    // must succeed and leave only that file.
    const std::string name = std::string(250, 'n') + ".ogg";
    EXPECT_TRUE(Util::File::WriteAllContent(tmp.wide(name), "spx"));
    EXPECT_EQ(readFile(tmp.path() / name), "spx");
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path()), {}), 1);
}

TEST(Folders, CreatePathMakesEveryMissingLevel)
{
    TempFolder tmp;
    const std::wstring slashes = tmp.wide("x/y/z");
    EXPECT_TRUE(Util::Folder::CreatePath(slashes));
    EXPECT_TRUE(fs::is_directory(tmp.path() / "x/y/z"));
    // Calling again on a path that exists already succeeds.
    EXPECT_TRUE(Util::Folder::CreatePath(slashes));

    ASSERT_TRUE(Util::File::WriteAllContent(tmp.wide("file"), "f"));
    // A file in the path makes creation fail, and no level below it is made.
    EXPECT_FALSE(Util::Folder::CreatePath(tmp.wide("file/sub/leaf")));
    EXPECT_FALSE(fs::exists(tmp.path() / "file/sub"));
}

TEST(Folders, CreatePathOfABackslashPath)
{
    TempFolder tmp;
    // The path is absolute and uses only backslashes: "\" followed by each part of the temp
    // folder's relative path, then "one\two\three".
    const std::string relative = tmp.path().relative_path().string();
    std::wstring path = L"\\";
    for (const auto& part : fs::path(relative))
        path += part.wstring() + L"\\";
    path += L"one\\two\\three";
    // "/" appears nowhere, so the descent runs on the "/" form of the same path, and only on it:
    // no folder named with the backslashes appears in the current folder.
    EXPECT_TRUE(Util::Folder::CreatePath(path));
    EXPECT_TRUE(fs::is_directory(tmp.path() / "one/two/three"));
    EXPECT_FALSE(fs::exists(Util::Text::StringOp::ToUTF8(path)));
    EXPECT_TRUE(Util::Folder::CreatePath(path));
}

TEST(Folders, PatternsAndTreeRemoval)
{
    TempFolder tmp;
    for (const char* name : {"\u901A\u8BAF\u5F55.xls", "\u901A\u8BAF\u5F55b.XLSX", "other.xls"})
        ASSERT_TRUE(Util::File::WriteAllContent(tmp.wide(name), "x"));
    // The pattern matches ".XLSX" as well as ".xls", so the match ignores case; "other.xls" lacks
    // the prefix.
    const auto sheets = Util::Folder::GetFiles(tmp.wide() + L"/\u901A\u8BAF\u5F55*.xls*");
    EXPECT_EQ(sheets, (std::vector<std::wstring>{L"\u901A\u8BAF\u5F55.xls", L"\u901A\u8BAF\u5F55b.XLSX"}));
    // Three files plus "." and ".." make 5.
    EXPECT_EQ(Util::Folder::GetCount(tmp.wide() + L"/*"), 5u); // "." and ".." count
    EXPECT_TRUE(Util::Folder::GetFiles(tmp.wide() + L"/none*").empty());

    ASSERT_TRUE(Util::Folder::CreatePath(tmp.wide("tree/sub")));
    ASSERT_TRUE(Util::File::WriteAllContent(tmp.wide("tree/sub/ro"), "r"));
    // A read-only file and a link back to the temp folder test that removal deletes the one and
    // does not descend through the other.
    chmod((tmp.path() / "tree/sub/ro").c_str(), 0400);
    fs::create_directory_symlink(tmp.path(), tmp.path() / "tree/link");
    Util::DeleteDirFile(tmp.wide("tree") + L"/");
    EXPECT_FALSE(fs::exists(tmp.path() / "tree"));
    EXPECT_TRUE(fs::exists(tmp.path() / "other.xls")); // the link was not followed

    // Without its trailing "/" the folder is still the one meant: its sibling "keepa" stays.
    ASSERT_TRUE(Util::Folder::CreatePath(tmp.wide("keep")));
    ASSERT_TRUE(Util::File::WriteAllContent(tmp.wide("keep/a"), "a"));
    ASSERT_TRUE(Util::File::WriteAllContent(tmp.wide("keepa"), "sibling"));
    Util::DeleteDirFile(tmp.wide("keep"));
    EXPECT_FALSE(fs::exists(tmp.path() / "keep"));
    EXPECT_EQ(readFile(tmp.path() / "keepa"), "sibling");
}

TEST(Folders, BaseFolders)
{
    const std::wstring root = Util::GetRootFilePath();
    // GetRootFilePath must name a folder that already holds util_file_tests.
    EXPECT_TRUE(fs::exists(fs::path(root) / "util_file_tests"));
    setenv("XDG_DOCUMENTS_DIR", "/tmp/docs/", 1);
    // The trailing "/" of XDG_DOCUMENTS_DIR is dropped, and DirectoryPath appends its argument to
    // the documents folder.
    EXPECT_EQ(Util::GetMyDocumentPath(), L"/tmp/docs");
    EXPECT_EQ(Util::DirectoryPath(L"/Quorrel"), L"/tmp/docs/Quorrel");
    unsetenv("XDG_DOCUMENTS_DIR");
    TempFolder home;
    setenv("HOME", home.path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home.path() / "cfg").c_str(), 1);
    // With no variable set and no user-dirs file, the documents folder is Documents under HOME.
    EXPECT_EQ(Util::GetMyDocumentPath(), home.wide("Documents"));
    fs::create_directories(home.path() / "cfg");
    std::ofstream(home.path() / "cfg/user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/\u6587\u6863\"\n";
    // Once present under XDG_CONFIG_HOME, user-dirs.dirs decides the folder, with $HOME expanded.
    EXPECT_EQ(Util::GetMyDocumentPath(), home.wide("\u6587\u6863"));
}

} // namespace
