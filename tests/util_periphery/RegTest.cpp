/*
 * Tests Util::Reg, a registry-style store that keeps each key as a folder under the temporary
 * home's .config tree and uses Windows-style root keys, status codes and value types. Each test
 * gets a fresh Harness::TempEnvironment, and SetUp creates the application's key folder first,
 * because opening a missing key does not create it. The cases cover path mapping and round trips
 * of text, DWORD and binary values. They also cover buffer-size rules, names that ignore case,
 * concurrent writers, and how a missing, damaged or deleted key is reported.
 */
#include "util/Reg.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "harness/TempEnvironment.h"

namespace {

namespace fs = std::filesystem;

const wchar_t* const appKey = L"Software\\Quorrel\\Kestrine";

class Reg : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(Util::Reg::KeyFolder(Util::HKEY_CURRENT_USER, appKey)); }

    // As a member, home is set up before SetUp runs and removed after each test, so every test
    // starts from an empty store.
    Harness::TempEnvironment home;
};

TEST_F(Reg, StoreLivesUnderTheConfigFolderWithRootKeysAsFolders)
{
    // The root key name becomes a folder name, and each backslash-separated part of the key path
    // becomes one nested folder.
    EXPECT_EQ(Util::Reg::KeyFolder(Util::HKEY_CURRENT_USER, appKey),
              home.Home() / ".config" / "Kestrine" / "registry" / "HKEY_CURRENT_USER" / "Software" / "Quorrel" /
                  "Kestrine");
    // Key names cannot climb out of their parent or hide among the store's own files.
    const fs::path odd = Util::Reg::KeyFolder(Util::HKEY_LOCAL_MACHINE, L"..\\a/b\\.values");
    // A leading dot is escaped as %2E and a slash inside a part as %2F, so ".." becomes "%2E." and
    // ".values" cannot collide with the store's own file of that name.
    EXPECT_EQ(
        odd, home.Home() / ".config" / "Kestrine" / "registry" / "HKEY_LOCAL_MACHINE" / "%2E." / "a%2Fb" / "%2Evalues");
}

TEST_F(Reg, TextDwordAndBinaryValuesRoundTrip)
{
    {
        // This handle closes at the end of the block, so the reads below go through a newly opened
        // key.
        Util::Reg key(Util::HKEY_CURRENT_USER, appKey);
        ASSERT_TRUE(key.IsOpen());
        EXPECT_EQ(key.Write(L"Name", L"abc"), Util::ERROR_SUCCESS);
        EXPECT_EQ(key.Write(L"Count", Util::DWORD{0xA1B2C3D4}), Util::ERROR_SUCCESS);
        const Util::BYTE blob[] = {0, 1, 2, 0xff, 0};
        EXPECT_EQ(key.Write(L"Blob", blob, sizeof blob), Util::ERROR_SUCCESS);
        EXPECT_EQ(key.Write(L"名字", L"电话𝄞"), Util::ERROR_SUCCESS);
    }

    Util::Reg key(Util::HKEY_CURRENT_USER, appKey);
    wchar_t text[Util::Reg::textCapacity];
    // Filling with # shows that a read writes the terminator right after the text.
    std::fill(std::begin(text), std::end(text), L'#');
    EXPECT_EQ(key.Read(L"Name", text), Util::ERROR_SUCCESS);
    EXPECT_EQ(std::wstring(text, 4), std::wstring(L"abc\0", 4));

    Util::BYTE raw[16];
    Util::DWORD size = sizeof raw;
    // Read raw, text comes back as UTF-16 little-endian with a two-byte terminator: 3 characters
    // plus the terminator make 8 bytes.
    EXPECT_EQ(key.Read(L"Name", raw, size), Util::ERROR_SUCCESS);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(raw), size), std::string("a\0b\0c\0\0\0", 8));

    Util::DWORD count = 0;
    EXPECT_EQ(key.Read(L"Count", count), Util::ERROR_SUCCESS);
    EXPECT_EQ(count, 0xA1B2C3D4u);

    size = sizeof raw;
    EXPECT_EQ(key.Read(L"Blob", raw, size), Util::ERROR_SUCCESS);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(raw), size), std::string("\0\1\2\xff\0", 5));

    EXPECT_EQ(key.Read(L"名字", text), Util::ERROR_SUCCESS);
    EXPECT_EQ(std::wstring(text), L"电话𝄞");
    size = sizeof raw;
    EXPECT_EQ(key.Read(L"名字", raw, size), Util::ERROR_SUCCESS);
    // Text is stored as UTF-16 whatever the width of wchar_t: 2 + 2 + 1 units of 2 bytes each make
    // 10.
    EXPECT_EQ(size, 10u) << "two BMP characters, one surrogate pair and the terminator";
}

TEST_F(Reg, MissingValuesAndShortBuffersLeaveTheCallersDataAlone)
{
    Util::Reg key(Util::HKEY_CURRENT_USER, appKey);
    Util::DWORD value = 77;
    EXPECT_EQ(key.Read(L"Absent", value), Util::ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(value, 77u);

    ASSERT_EQ(key.Write(L"Text", L"ab"), Util::ERROR_SUCCESS);
    EXPECT_EQ(key.Read(L"Text", value), Util::ERROR_MORE_DATA) << "6 bytes do not fit a DWORD";
    EXPECT_EQ(value, 77u);

    Util::BYTE raw[4] = {9, 9, 9, 9};
    Util::DWORD size = sizeof raw;
    // On ERROR_MORE_DATA the size is set to the number of bytes needed, while the buffer itself
    // stays untouched.
    EXPECT_EQ(key.Read(L"Text", raw, size), Util::ERROR_MORE_DATA);
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(raw[0], 9);
}

TEST_F(Reg, TextReadsHoldTwoHundredBytes)
{
    Util::Reg key(Util::HKEY_CURRENT_USER, appKey);
    const struct {
        std::size_t length;
        long status;
    } cases[] = {{0, Util::ERROR_SUCCESS}, {99, Util::ERROR_SUCCESS}, {100, Util::ERROR_MORE_DATA}};
    for (const auto& c : cases) {
        const std::wstring stored(c.length, L'x');
        ASSERT_EQ(key.Write(L"Long", stored.c_str()), Util::ERROR_SUCCESS);
        // Only the first element is #, and the rest start as zero.
        wchar_t text[Util::Reg::textCapacity] = {L'#'};
        EXPECT_EQ(key.Read(L"Long", text), c.status) << c.length;
        // After a failed read the buffer's contents are not checked.
        if (c.status == Util::ERROR_SUCCESS) {
            EXPECT_EQ(std::wstring(text), stored);
        }
    }
}

TEST_F(Reg, NamesMatchWithoutCaseAndTheEmptyNameIsTheDefault)
{
    {
        // The key path is opened in different letter case and still reaches the folder SetUp made.
        Util::Reg key(Util::HKEY_CURRENT_USER, L"SOFTWARE\\quorrel\\KESTRINE");
        ASSERT_TRUE(key.IsOpen());
        EXPECT_EQ(key.Write(L"Volume", Util::DWORD{3}), Util::ERROR_SUCCESS);
        // Names that differ only in case address one value, so this write replaces the previous
        // one.
        EXPECT_EQ(key.Write(L"VOLUME", Util::DWORD{4}), Util::ERROR_SUCCESS);
        // A null name writes the default value, which an empty name reads back.
        EXPECT_EQ(key.Write(nullptr, L"default"), Util::ERROR_SUCCESS);
    }
    Util::Reg key(Util::HKEY_CURRENT_USER, appKey);
    Util::DWORD volume = 0;
    EXPECT_EQ(key.Read(L"volume", volume), Util::ERROR_SUCCESS);
    EXPECT_EQ(volume, 4u);
    wchar_t text[Util::Reg::textCapacity];
    EXPECT_EQ(key.Read(L"", text), Util::ERROR_SUCCESS);
    EXPECT_EQ(std::wstring(text), L"default");
}

TEST_F(Reg, WritersOfOneKeyLoseNothing)
{
    constexpr int perWriter = 100;
    // Each writer opens its own handle and writes 100 names of its own; reading all 400 back
    // afterwards shows that writes through separate handles do not undo each other.
    const auto writer = [](int first) {
        Util::Reg key(Util::HKEY_CURRENT_USER, appKey);
        for (int i = first; i < first + perWriter; ++i)
            EXPECT_EQ(key.Write(std::to_wstring(i).c_str(), Util::DWORD(i)), Util::ERROR_SUCCESS);
    };
    std::vector<std::thread> writers;
    for (int w = 0; w < 4; ++w)
        writers.emplace_back(writer, w * perWriter);
    for (std::thread& t : writers)
        t.join();

    Util::Reg key(Util::HKEY_CURRENT_USER, appKey);
    for (int i = 0; i < 4 * perWriter; ++i) {
        Util::DWORD value = 0;
        EXPECT_EQ(key.Read(std::to_wstring(i).c_str(), value), Util::ERROR_SUCCESS) << i;
        EXPECT_EQ(value, Util::DWORD(i));
    }
}

TEST_F(Reg, MissingKeyIsNotCreatedAndFailsEveryCall)
{
    // The key folder does not exist, so the handle is not open and every call fails with
    // ERROR_INVALID_HANDLE without touching the output.
    Util::Reg key(Util::HKEY_CURRENT_USER, L"Software\\Nobody");
    EXPECT_FALSE(key.IsOpen());
    EXPECT_EQ(key.Write(L"a", Util::DWORD{1}), Util::ERROR_INVALID_HANDLE);
    Util::DWORD value = 5;
    EXPECT_EQ(key.Read(L"a", value), Util::ERROR_INVALID_HANDLE);
    EXPECT_EQ(value, 5u);
    // Opening the key and trying to write must not create the folder as a side effect.
    EXPECT_FALSE(fs::exists(Util::Reg::KeyFolder(Util::HKEY_CURRENT_USER, L"Software\\Nobody")));
}

TEST_F(Reg, DamagedStoreIsReportedAndNotOverwritten)
{
    const fs::path values = Util::Reg::KeyFolder(Util::HKEY_CURRENT_USER, appKey) / ".values";
    // Writes a .values file that the store cannot parse; its bytes are kept to prove afterwards
    // that nothing rewrote it.
    std::ofstream(values, std::ios::binary) << std::string("KREG1\n\x05\0\0\0ab", 12);
    const std::string before = [&] {
        std::ifstream in(values, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }();

    Util::Reg key(Util::HKEY_CURRENT_USER, appKey);
    Util::DWORD value = 0;
    EXPECT_EQ(key.Read(L"a", value), Util::ERROR_BADDB);
    // Writing reports ERROR_BADDB too, instead of replacing the file with fresh contents.
    EXPECT_EQ(key.Write(L"a", Util::DWORD{1}), Util::ERROR_BADDB);

    std::ifstream in(values, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), before);
}

TEST_F(Reg, DeletedKeyFailsInsteadOfComingBack)
{
    Util::Reg key(Util::HKEY_CURRENT_USER, appKey);
    ASSERT_EQ(key.Write(L"a", Util::DWORD{1}), Util::ERROR_SUCCESS);
    // The folder is removed while the handle is open; the next write fails with ERROR_KEY_DELETED
    // and does not recreate the folder.
    fs::remove_all(Util::Reg::KeyFolder(Util::HKEY_CURRENT_USER, appKey));
    EXPECT_EQ(key.Write(L"a", Util::DWORD{2}), Util::ERROR_KEY_DELETED);
    EXPECT_FALSE(fs::exists(Util::Reg::KeyFolder(Util::HKEY_CURRENT_USER, appKey)));
}

} // namespace
