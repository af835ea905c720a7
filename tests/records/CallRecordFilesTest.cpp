/*
 * Tests the call-record file layer. CallRecordToJson and CallRecordFromJson turn a CallRecordInfo
 * into a ten-key JSON object and back. SaveCallRecordFiles writes the index thjl.dat and the CSV
 * exports into a folder, and ReadIndexFile and LoadIndexFile read the index back. Each test builds
 * an index, mostly from the Dialled record, saves it into its own TempFolder, and compares the
 * written files byte for byte with expected text. Headers and rows are built with Gbk, so expected
 * text and the writer's CSV text go through the same conversion.
 */
#include "app/records/calls/CallRecordFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/records/calls/CallRecordInfo.h"
#include "harness/Files.h"
#include "json/Reader.h"
#include "tests/util/TempFolder.h"
#include "util/StringOp.h"

namespace {

namespace fs = std::filesystem;
using Util::Text::StringOp::FromUnicode;

using Harness::ReadFile;

// Opens in binary mode, so the bytes land exactly as given with no newline translation, and any
// earlier content is replaced; the tests use it to plant hand-made index files.
void WriteFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Expected CSV text is converted with the same FromUnicode call, so assertions compare bytes
// rather than wide strings.
std::string Gbk(const std::wstring& text)
{
    return FromUnicode(text);
}

// A record with every field set and one recording; type 0 is the dialled type that the cases below
// send to callOutThjl.csv as 已拨. Tests change single fields of it.
CallRecordInfo Dialled()
{
    CallRecordInfo record;
    record.name = L"Li";
    record.tel = L"555";
    record.type = 0;
    record.datetime = L"2015-03-01 12:30:45";
    record.duration = 35;
    record.IsRc = 1;
    record.rcCount = 1;
    record.indexRecord = 7;
    record.rcPath = L"/w/calls01/2015-03-01_12-30-45_555-out.mp3";
    return record;
}

json::Array Parse(const std::string& text)
{
    json::Array array;
    json::Reader::Read(array, text);
    return array;
}

// Header row of thjl.csv and the four per-type CSV files, ended with CRLF; localRecord.csv gets
// the three-column header below instead.
const std::string kSixNames = Gbk(L"类型,姓名,电话号码,开始时间,通话时长,录音文件") + "\r\n";
const std::string kThreeNames = Gbk(L"开始时间,通话时长,录音文件") + "\r\n";

TEST(CallRecordJson, WritesTheTenKeysInOrderAndReadsThemBack)
{
    CallRecordInfo record = Dialled();
    record.name = L"赵昞";
    record.chanel = 3;
    record.rcPath = L"/w/录音 ☃/a.mp3";
    json::Array index;
    index.push_back(CallRecordToJson(record));
    // The writer works on bytes: the trail byte 0x5C of 昞 is escaped like a backslash.
    EXPECT_EQ(Gbk(L"赵昞"), "\xD5\xD4\x95\\");
    // The ten keys come out in one fixed order with tab indents, and the int IsRc of 1 is written
    // as the JSON literal true.
    EXPECT_EQ(CallRecords::IndexText(index),
              "[\n"
              "\t{\n"
              "\t\t\"name\" : \"\xD5\xD4\x95\\\\\",\n"
              "\t\t\"tel\" : \"555\",\n"
              "\t\t\"datetime\" : \"2015-03-01 12:30:45\",\n"
              "\t\t\"duration\" : 35,\n"
              "\t\t\"type\" : 0,\n"
              "\t\t\"chanel\" : 3,\n"
              "\t\t\"IsRc\" : true,\n"
              "\t\t\"rcCount\" : 1,\n"
              "\t\t\"indexRecord\" : 7,\n"
              // A path stays UTF-8: GBK has no snowman.
              "\t\t\"rcPath\" : \"/w/录音 ☃/a.mp3\"\n"
              "\t}\n"
              "]");

    // Reading the escaped bytes back gives the original wide name, so the round trip through GBK
    // and the escape is lossless.
    const std::unique_ptr<CallRecordInfo> back = CallRecordFromJson(index[0].As<json::Object>());
    EXPECT_EQ(back->name, L"赵昞");
    EXPECT_EQ(back->chanel, 3);
    EXPECT_EQ(back->IsRc, 1);
    EXPECT_EQ(back->rcPath, record.rcPath);
}

TEST(CallRecordJson, MissingOrMistypedKeysThrow)
{
    json::Object object = CallRecordToJson(Dialled());
    object.Erase(object.Find("rcPath"));
    EXPECT_THROW(
        {
            try {
                CallRecordFromJson(object);
            } catch (const json::Exception& error) {
                EXPECT_STREQ(error.what(), "Object member not found: rcPath");
                throw;
            }
        },
        json::Exception);
    object = CallRecordToJson(Dialled());
    // IsRc must be the bool the writer produces; a number in its place throws instead of being
    // converted.
    object["IsRc"] = json::Number(1);
    EXPECT_THROW(CallRecordFromJson(object), json::Exception);
    // Numbers are truncated toward zero.
    object = CallRecordToJson(Dialled());
    object["duration"] = json::Number(-7.9);
    // Worked case: -7.9 becomes -7, not -8, because the conversion truncates rather than floors.
    EXPECT_EQ(CallRecordFromJson(object)->duration, -7);
}

class CallRecordFilesTest : public ::testing::Test {
protected:
    std::string File(const char* name) const { return ReadFile(folder.path() / name); }

    TempFolder folder;
};

TEST_F(CallRecordFilesTest, AnEmptyIndexGivesHeadersAndAnEmptyArray)
{
    // Even an empty index writes every file: the index becomes "[]" and each CSV holds only its
    // header.
    const CallRecords::SaveReport report = SaveCallRecordFiles(folder.wide(), json::Array());
    EXPECT_TRUE(report.indexWritten);
    EXPECT_TRUE(report.unwrittenCsvFiles.empty());
    EXPECT_EQ(File("thjl.dat"), "[]");
    for (const char* name : {"thjl.csv", "callInThjl.csv", "callOutThjl.csv", "leaveWordThjl.csv", "missingThjl.csv"})
        EXPECT_EQ(File(name), kSixNames) << name;
    EXPECT_EQ(File("localRecord.csv"), kThreeNames);
}

TEST_F(CallRecordFilesTest, EachTypeGoesToItsFileAndEveryRecordToTheWholeList)
{
    const struct {
        int type;
        const char* file; // besides thjl.csv; null for none
        std::wstring typeName;
    } cases[] = {
        {0, "callOutThjl.csv", L"已拨"},
        {1, "callInThjl.csv", L"已接"},
        {2, "missingThjl.csv", L"未接"},
        {3, "missingThjl.csv", L"未接"},
        {4, "leaveWordThjl.csv", L"留言"},
        {5, "localRecord.csv", L"本地"},
        {7, nullptr, L"未知"},
        {-1, nullptr, L"未知"},
    };
    // Every iteration saves into the same folder. Each save replaces all the files, so only the
    // current record's row is expected in them.
    for (const auto& item : cases) {
        SCOPED_TRACE(item.type);
        CallRecordInfo record = Dialled();
        record.type = item.type;
        record.name = L"王, 五";
        record.rcPath = L"/w/通话记录/2015-03-01_12-30-45_555-out.mp3";
        json::Array index;
        index.push_back(CallRecordToJson(record));
        SaveCallRecordFiles(folder.wide(), index);
        // Unquoted: the comma in the name stays as it is.
        const std::string row = Gbk(item.typeName) + ", " + Gbk(L"王, 五") + ", 555\t, 2015-03-01 12:30:45\t, 35, " +
            Gbk(L"/w/通话记录/2015-03-01_12-30-45_555-out.mp3") + "\r\n";
        EXPECT_EQ(File("thjl.csv"), kSixNames + row);
        for (const char* name :
             {"callInThjl.csv", "callOutThjl.csv", "leaveWordThjl.csv", "missingThjl.csv", "localRecord.csv"}) {
            // localRecord.csv has the short header, but the expected row is still the full
            // six-field row.
            const std::string header = std::string(name) == "localRecord.csv" ? kThreeNames : kSixNames;
            const bool holds = item.file && std::string(name) == item.file;
            EXPECT_EQ(File(name), holds ? header + row : header) << name;
        }
    }
}

TEST_F(CallRecordFilesTest, MissingMembersGiveTheirDefaults)
{
    json::Object record = CallRecordToJson(Dialled());
    record.Erase(record.Find("tel"));
    record.Erase(record.Find("type"));
    record.Erase(record.Find("duration"));
    record.Erase(record.Find("rcPath"));
    json::Object emptyNumber = CallRecordToJson(Dialled());
    emptyNumber["tel"] = json::String("");
    emptyNumber["datetime"] = json::String("");
    json::Array index;
    index.push_back(record);
    index.push_back(emptyNumber);
    SaveCallRecordFiles(folder.wide(), index);
    // Missing tel and rcPath give a bare space, while an empty tel or datetime string still gets
    // its tab. A missing type gives 未知 and a missing duration gives 0.
    EXPECT_EQ(File("thjl.csv"),
              kSixNames + Gbk(L"未知") + ", Li,  , 2015-03-01 12:30:45\t, 0,  \r\n" + Gbk(L"已拨") +
                  ", Li, \t, \t, 35, /w/calls01/2015-03-01_12-30-45_555-out.mp3\r\n");
}

TEST_F(CallRecordFilesTest, TheIndexComesBackByteForByteWithABadElementKept)
{
    CallRecordInfo tricky = Dialled();
    tricky.name = L"引号\"反斜杠\\制表\t赵昞";
    json::Array index;
    index.push_back(CallRecordToJson(Dialled()));
    // An older file's element: not a call record any longer, kept as it was.
    index.push_back(Parse("[{\"name\" : \"x\", \"type\" : \"3\", \"extra\" : [1.5, null]}]")[0]);
    index.push_back(CallRecordToJson(tricky));
    index.push_back(json::String("stray"));
    // The two skipped elements are the one whose type is the string "3" and the bare "stray"
    // string. Both stay in thjl.dat but get no CSV row.
    const CallRecords::SaveReport first = SaveCallRecordFiles(folder.wide(), index);
    EXPECT_TRUE(first.indexWritten);
    EXPECT_EQ(first.skippedElements, 2);
    const std::string saved = File("thjl.dat");

    const CallRecords::IndexFile read = CallRecords::ReadIndexFile(folder.wide());
    ASSERT_EQ(read.state, CallRecords::IndexFile::State::Loaded);
    ASSERT_EQ(read.elements.Size(), 4u);
    EXPECT_EQ(CallRecordFromJson(read.elements[2].As<json::Object>())->name, tricky.name);
    const std::string csv = File("thjl.csv");
    // Saving the elements read back must reproduce both files exactly, including the kept bad
    // elements and the escaped name.
    SaveCallRecordFiles(folder.wide(), read.elements);
    EXPECT_EQ(File("thjl.dat"), saved);
    EXPECT_EQ(File("thjl.csv"), csv);
    // The bad elements are left out of the rows only.
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 3);
}

TEST_F(CallRecordFilesTest, AFileThatCannotBeWrittenStopsNothingElse)
{
    // A folder where the spreadsheet export should be: that one file cannot be replaced.
    fs::create_directory(folder.path() / "callOutThjl.csv");
    json::Array index;
    index.push_back(CallRecordToJson(Dialled()));
    const CallRecords::SaveReport report = SaveCallRecordFiles(folder.wide(), index);
    EXPECT_TRUE(report.indexWritten);
    // Only the blocked file is reported. thjl.csv, the other exports and the index are still
    // written.
    ASSERT_EQ(report.unwrittenCsvFiles.size(), 1u);
    EXPECT_EQ(report.unwrittenCsvFiles[0], folder.wide("callOutThjl.csv"));
    EXPECT_NE(File("thjl.csv").find("555"), std::string::npos);
    EXPECT_EQ(File("callInThjl.csv"), kSixNames);
    EXPECT_TRUE(fs::is_regular_file(folder.path() / "thjl.dat"));
}

TEST_F(CallRecordFilesTest, ReadingTellsMissingEmptyAndUnreadableApart)
{
    using State = CallRecords::IndexFile::State;
    EXPECT_EQ(CallRecords::ReadIndexFile(folder.wide()).state, State::Missing);
    WriteFile(folder.path() / "thjl.dat", "");
    EXPECT_EQ(CallRecords::ReadIndexFile(folder.wide()).state, State::Empty);
    // A truncated array, an object instead of an array, and whitespace only are all Unreadable
    // with an error text. A zero-byte file is Empty instead.
    for (const char* text : {"[{\"name\" : ", "{\"a\" : 1}", "  "}) {
        WriteFile(folder.path() / "thjl.dat", text);
        const CallRecords::IndexFile read = CallRecords::ReadIndexFile(folder.wide());
        EXPECT_EQ(read.state, State::Unreadable) << text;
        EXPECT_FALSE(read.error.empty());
    }
    WriteFile(folder.path() / "thjl.dat", "[]");
    // With all permissions removed, an ordinary user cannot open the file, which should make it
    // Unreadable.
    fs::permissions(folder.path() / "thjl.dat", fs::perms::none);
    // Root reads every file.
    if (!std::ifstream(folder.path() / "thjl.dat")) {
        EXPECT_EQ(CallRecords::ReadIndexFile(folder.wide()).state, State::Unreadable);
    }
}

// Loaded for the page, each element comes with its record when it is one; the others are
// reported, the first hundred by position, and kept: saved again, the file is what it was.
TEST_F(CallRecordFilesTest, LoadingMakesRecordsReportsTheRestAndKeepsEverything)
{
    json::Array index;
    index.push_back(CallRecordToJson(Dialled()));
    json::Object partial = CallRecordToJson(Dialled());
    partial.Erase(partial.Find("tel"));
    index.push_back(partial);
    // Layout: position 0 is a record, position 1 the record lacking tel, positions 2 to 151
    // numbers, and position 152 a record, 153 elements in all.
    for (int i = 0; i < 150; ++i)
        index.push_back(json::Number(i));
    index.push_back(CallRecordToJson(Dialled()));
    SaveCallRecordFiles(folder.wide(), index);
    const std::string saved = File("thjl.dat");

    const CallRecords::LoadedIndex loaded = CallRecords::LoadIndexFile(folder.wide());
    ASSERT_EQ(loaded.state, CallRecords::IndexFile::State::Loaded);
    ASSERT_EQ(loaded.index.Size(), 153u);
    EXPECT_EQ(loaded.index.RecordAt(0)->tel, L"555");
    EXPECT_FALSE(loaded.index.RecordAt(1));
    EXPECT_TRUE(loaded.index.RecordAt(152));
    // 151 problems are the partial record plus 150 numbers, but only kKept of them are kept as
    // messages.
    EXPECT_EQ(loaded.problems.Count(), 151u);
    ASSERT_EQ(loaded.problems.Kept().size(), Util::ProblemList::kKept);
    // Messages count from 1, so index position 1 is reported as item 2. Position 2, the number 0,
    // fails with "Bad cast".
    EXPECT_EQ(loaded.problems.Kept()[0],
              L"索引文件 thjl.dat 中的第 2 项无法读取，已跳过（文件中保留原样）：Object member not found: tel");
    EXPECT_EQ(loaded.problems.Kept()[1], L"索引文件 thjl.dat 中的第 3 项无法读取，已跳过（文件中保留原样）：Bad cast");
    // Saving the loaded index, bad elements included, must give back the bytes that were loaded.
    ASSERT_TRUE(SaveCallRecordFiles(folder.wide(), loaded.index).indexWritten);
    EXPECT_EQ(File("thjl.dat"), saved);

    // A file that is no array of anything is read as nothing at all.
    for (const char* text : {"{\"a\" : 1}", "[{\"name\" : \"Li\"}, 1", "17"}) {
        WriteFile(folder.path() / "thjl.dat", text);
        const CallRecords::LoadedIndex unreadable = CallRecords::LoadIndexFile(folder.wide());
        EXPECT_EQ(unreadable.state, CallRecords::IndexFile::State::Unreadable) << text;
        EXPECT_FALSE(unreadable.error.empty());
        EXPECT_TRUE(unreadable.index.Empty());
        EXPECT_TRUE(unreadable.problems.Empty());
    }
}

// Six records cover types 0 to 5, so every export file has a row. A second save must not change
// the index or thjl.csv.
TEST_F(CallRecordFilesTest, SavingTwiceGivesTheSameBytes)
{
    json::Array index;
    for (int type = 0; type < 6; ++type) {
        CallRecordInfo record = Dialled();
        record.type = type;
        index.push_back(CallRecordToJson(record));
    }
    SaveCallRecordFiles(folder.wide(), index);
    const std::string dat = File("thjl.dat");
    const std::string csv = File("thjl.csv");
    SaveCallRecordFiles(folder.wide(), index);
    EXPECT_EQ(File("thjl.dat"), dat);
    EXPECT_EQ(File("thjl.csv"), csv);
}

} // namespace
