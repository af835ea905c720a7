/*
 * Checks the helpers that turn a call record's recording list into file paths, gather the files of
 * checked list rows, plan one WAV target per recording and write records as GBK CSV text. Records
 * come from WithRecordings, and rows pair a checked flag with a record pointer or, for a row
 * without a record, the row's file text. Every result is compared whole against an expected vector
 * or string.
 */
#include "app/records/calls/RecordingFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/records/calls/CallRecordFiles.h"
#include "util/StringOp.h"

namespace {

using namespace CallRecords;
using Files = std::vector<std::wstring>;

// Sets type 1 and the IsRc flag passed in, which is 1 unless given, so a record whose flag is 0
// can be built for the checked-rows test.
CallRecordInfo WithRecordings(const std::wstring& rcPath, int isRc = 1)
{
    CallRecordInfo record;
    record.type = 1;
    record.IsRc = isRc;
    record.rcPath = rcPath;
    return record;
}

// Pieces are split at ";", and an "@" with any digits after it is cut only at the end of a piece.
// So "@12;;" leaves three empty pieces, and none of them is returned.
TEST(RecordingFiles, EveryPieceOfAPathListIsAFileWithoutItsLengthMark)
{
    const struct {
        std::wstring rcPath;
        Files files;
    } cases[] = {
        {L"/w/2015-03/a.mp3", {L"/w/2015-03/a.mp3"}},
        {L"/w/2015-03/a.mp3;/w/2015-03/b.mp3", {L"/w/2015-03/a.mp3", L"/w/2015-03/b.mp3"}},
        {L"/w/2015-03-05/2015-03-05 10-00-00.mp3@42;;/w/b.mp3@",
         {L"/w/2015-03-05/2015-03-05 10-00-00.mp3", L"/w/b.mp3"}},
        // A "@" of a folder is part of the path.
        {L"/home/a@b/2015-03/c.mp3", {L"/home/a@b/2015-03/c.mp3"}},
        {L"/home/a@b/2015-03/c.mp3@7", {L"/home/a@b/2015-03/c.mp3"}},
        {L"@12;;", {}},
        {L"", {}},
    };
    for (const auto& item : cases)
        EXPECT_EQ(RecordingFiles(item.rcPath), item.files) << Util::Text::StringOp::ToUTF8(item.rcPath);
}

TEST(RecordingFiles, ALocalRowFindsItsFilesThroughItsRecordOrItsDay)
{
    const CallRecordInfo copied = WithRecordings(L"/w/2015-03/2015-03-05_10-00-00_0000-loc.mp3");
    EXPECT_EQ(LocalRowRecordings(L"/w", &copied, L"2015-03-05_10-00-00_0000-loc.mp3"), Files{copied.rcPath});
    // Without a record the path is rebuilt from the row text: the base, then its first ten
    // characters as the day folder, then the name with "@42" cut. "@42" alone therefore yields no
    // file.
    EXPECT_EQ(LocalRowRecordings(L"/w", nullptr, L"2015-03-05 10-00-00.mp3@42"),
              Files{L"/w/2015-03-05/2015-03-05 10-00-00.mp3"});
    EXPECT_EQ(LocalRowRecordings(L"/w", nullptr, L"@42"), Files{});
}

TEST(RecordingFiles, CheckedRowsGiveTheirFilesBottomUpOnTheLocalListTopDownElsewhere)
{
    const CallRecordInfo two = WithRecordings(L"/w/m/a.mp3;/w/m/b.mp3");
    const CallRecordInfo one = WithRecordings(L"/w/m/c.mp3");
    const CallRecordInfo flagless = WithRecordings(L"/w/m/d.mp3", 0);
    const std::vector<ListRow> rows{
        {true, &two, L""}, {false, &one, L""}, {true, &flagless, L""}, {true, nullptr, L"2015-03-05 x.mp3"},
        {true, &one, L""},
    };
    // Off the local list, a row counts only if it is checked and has a record with IsRc set. So d
    // and the row without a record add nothing.
    EXPECT_EQ(CheckedRecordings(rows, false, L"/w"), (Files{L"/w/m/a.mp3", L"/w/m/b.mp3", L"/w/m/c.mp3"}));
    // On the local list the rows are walked from the bottom up, IsRc is not looked at, and the row
    // without a record resolves through its day folder. A record's own files keep their order, a
    // before b.
    EXPECT_EQ(CheckedRecordings(rows, true, L"/w"),
              (Files{L"/w/m/c.mp3", L"/w/2015-03-05/2015-03-05 x.mp3", L"/w/m/d.mp3", L"/w/m/a.mp3", L"/w/m/b.mp3"}));
    EXPECT_EQ(CheckedRecordings({{false, &two, L""}}, false, L"/w"), Files{});
}

TEST(RecordingFiles, EachRecordingBecomesAWavFileOfItsNameInTheTargetFolder)
{
    // Only the part after the last "/" or "\" is kept, and its last extension, if any, becomes
    // ".wav". So x.y.mp3 keeps x.y, plain gains .wav, and .. becomes ..wav.
    const std::vector<Conversion> plan = PlanConversions(
        {L"/w/2015-03-05/2015-03-05 10-00-00.mp3", L"/w/m/x.y.mp3", L"/w/m/plain", L"/w/m/..", L"C:\\rec\\z.mp3"},
        L"/t");
    std::vector<std::wstring> targets;
    for (const Conversion& item : plan)
        targets.push_back(item.target);
    EXPECT_EQ(targets,
              (Files{L"/t/2015-03-05 10-00-00.wav", L"/t/x.y.wav", L"/t/plain.wav", L"/t/..wav", L"/t/z.wav"}));
    EXPECT_EQ(plan[1].source, L"/w/m/x.y.mp3");
}

TEST(RecordingFiles, TheExportWritesTheGivenRecordsUnderTheSixNames)
{
    CallRecordInfo received = WithRecordings(L"/w/2015-03/录音.mp3");
    received.name = L"张三";
    received.tel = L"13800138000";
    received.datetime = L"2015-03-01 09:00:00";
    received.duration = 65;
    CallRecordInfo dialled = received;
    dialled.type = 0;
    dialled.IsRc = 0;
    dialled.rcPath = L"";
    const std::string text = RecordsCsv({&dialled, &received});
    const auto gbk = [](const std::wstring& wide) { return Util::Text::StringOp::FromUnicode(wide); };
    // The type shows as 已拨 for 0 and 已接 for 1, fields are joined by ", ", a tab follows the number
    // and the time, lines end in CRLF, and the whole text is GBK. Records keep the order given.
    EXPECT_EQ(text,
              gbk(L"类型,姓名,电话号码,开始时间,通话时长,录音文件\r\n"
                  L"已拨, 张三, 13800138000\t, 2015-03-01 09:00:00\t, 65, \r\n"
                  L"已接, 张三, 13800138000\t, 2015-03-01 09:00:00\t, 65, /w/2015-03/录音.mp3\r\n"));
    EXPECT_EQ(RecordsCsv({}), gbk(L"类型,姓名,电话号码,开始时间,通话时长,录音文件\r\n"));
    EXPECT_EQ(TypeCsvFile(TypeFile::CallIn), L"/callInThjl.csv");
    EXPECT_EQ(TypeCsvFile(TypeFile::LocalRecord), L"/localRecord.csv");
}

} // namespace
