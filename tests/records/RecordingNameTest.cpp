/*
 * Checks how a telephone's recording name is parsed, refused, turned into a record and mapped to a
 * local file. The name is a device path ending in "date_time_number-tag.mp3", followed by
 * "@duration$contact&index". ParseRecordingName splits it into parts or gives a NameProblem,
 * RecordFromName builds a CallRecordInfo from the parts, and LocalRecordingPath places the file
 * under the working folder. IsInsideFolder checks that containment through links. Names arrive as
 * GBK bytes and are parsed only after they are made wide.
 */
#include "app/records/calls/RecordingName.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "app/records/calls/LocalPaths.h"
#include "tests/util/TempFolder.h"
#include "util/StringOp.h"

namespace {

namespace fs = std::filesystem;
using CallRecords::NameProblem;

// A name as the telephone sends it (GBK) and as the page reads it (wide).
std::wstring FromTelephone(const std::string& gbk)
{
    return Util::Text::StringOp::ToUnicode(gbk);
}

// Gives the GBK bytes of names holding Chinese characters, since the cases store the name as a
// narrow string.
std::string Gbk(const std::wstring& text)
{
    return Util::Text::StringOp::FromUnicode(text);
}

TEST(RecordingName, ReadsEveryPartOfWellFormedNames)
{
    const struct {
        std::string name; // GBK
        std::wstring devicePath;
        std::wstring fileName;
        std::wstring startTime;
        std::wstring tag;
        std::wstring number;
        int duration;
        std::wstring contact;
        int recordIndex;
        int type;
    } cases[] = {
        {"x/calls01/2015-03-01_12-30-45_555-out.mp3@35$Li&7", L"x/calls01/2015-03-01_12-30-45_555-out.mp3",
         L"2015-03-01_12-30-45_555-out.mp3", L"2015-03-01 12:30:45", L"out", L"555", 35, L"Li", 7, 0},
        {Gbk(L"/record/2015-03/2015-03-02_08-00-01_13800138000-in.mp3@120$张三&12"),
         L"/record/2015-03/2015-03-02_08-00-01_13800138000-in.mp3", L"2015-03-02_08-00-01_13800138000-in.mp3",
         L"2015-03-02 08:00:01", L"in", L"13800138000", 120, L"张三", 12, 1},
        {"/record/2015-03/2015-03-03_23-59-59_02155501234-msg.mp3@9$&3",
         L"/record/2015-03/2015-03-03_23-59-59_02155501234-msg.mp3", L"2015-03-03_23-59-59_02155501234-msg.mp3",
         L"2015-03-03 23:59:59", L"msg", L"02155501234", 9, L"", 3, 4},
        {"/record/2015-03/2015-03-04_09-10-11_0000-loc.mp3@61$&40", L"/record/2015-03/2015-03-04_09-10-11_0000-loc.mp3",
         L"2015-03-04_09-10-11_0000-loc.mp3", L"2015-03-04 09:10:11", L"loc", L"0000", 61, L"", 40, 5},
        // The trail byte 0x5C of a GBK character is no backslash once the name is read as text.
        {Gbk(L"/rec/昞昞昞昞昞昞昞/2015-03-05_10-00-00_555-out.mp3@1$赵昞&2"),
         L"/rec/昞昞昞昞昞昞昞/2015-03-05_10-00-00_555-out.mp3", L"2015-03-05_10-00-00_555-out.mp3",
         L"2015-03-05 10:00:00", L"out", L"555", 1, L"赵昞", 2, 0},
        // Without a "/" the file name starts after the last "\".
        {"rec\\2015-03-06_10-00-00_555-out.mp3@1$a&2", L"rec\\2015-03-06_10-00-00_555-out.mp3",
         L"2015-03-06_10-00-00_555-out.mp3", L"2015-03-06 10:00:00", L"out", L"555", 1, L"a", 2, 0},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        const CallRecords::ParsedName parsed = CallRecords::ParseRecordingName(FromTelephone(item.name));
        ASSERT_EQ(parsed.problem, NameProblem::None);
        const CallRecords::RecordingName& name = parsed.name;
        EXPECT_EQ(name.paths.devicePath, item.devicePath);
        EXPECT_EQ(name.paths.fileName, item.fileName);
        // The date and time part has "_" turned to a space and the time's "-" to ":", so
        // 2015-03-01_12-30-45 becomes 2015-03-01 12:30:45.
        EXPECT_EQ(name.startTime, item.startTime);
        EXPECT_EQ(name.tag, item.tag);
        EXPECT_EQ(name.number, item.number);
        EXPECT_EQ(name.duration, item.duration);
        EXPECT_EQ(name.contact, item.contact);
        EXPECT_EQ(name.recordIndex, item.recordIndex);
        // out maps to 0, in to 1, msg to 4 and loc to 5.
        EXPECT_EQ(CallRecords::CallTypeOfTag(name.tag), item.type);
    }
}

TEST(RecordingName, ShortAndMalformedNamesAreRefusedWithoutReadingPastTheEnd)
{
    // A bare .mp3, a missing number, a missing or reordered part, a non-digit or int-overflowing
    // duration, an empty index and .mp3 inside a folder are all Malformed. Tags are matched by
    // case, so OUT is UnknownTag like xyz.
    const struct {
        std::wstring name;
        NameProblem problem;
    } cases[] = {
        {L"", NameProblem::NoSound},
        {L"/record/2015-03/2015-03-01_12-30-45_555-out.wav@35$Li&7", NameProblem::NoSound},
        {L".mp3", NameProblem::Malformed},
        {L"a.mp3@1$b&2", NameProblem::Malformed},
        {L"/r/2015-03-01_12-30-45-out.mp3@1$b&2", NameProblem::Malformed},
        {L"/r/2015-03-01_12-30-45_555-out.mp3", NameProblem::Malformed},
        {L"/r/2015-03-01_12-30-45_555-out.mp3@35$Li", NameProblem::Malformed},
        {L"/r/2015-03-01_12-30-45_555-out.mp3&7$Li@35", NameProblem::Malformed},
        {L"/r/2015-03-01_12-30-45_555-out.mp3@3x$Li&7", NameProblem::Malformed},
        {L"/r/2015-03-01_12-30-45_555-out.mp3@35$Li&", NameProblem::Malformed},
        {L"/r/2015-03-01_12-30-45_555-out.mp3@99999999999$Li&7", NameProblem::Malformed},
        {L"/r/.mp3/x@1$b&2", NameProblem::Malformed},
        {L"/r/2015-03-01_12-30-45_555-xyz.mp3@1$a&2", NameProblem::UnknownTag},
        {L"/r/2015-03-01_12-30-45_555-OUT.mp3@1$a&2", NameProblem::UnknownTag},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(Util::Text::StringOp::ToUTF8(item.name));
        EXPECT_EQ(CallRecords::ParseRecordingName(item.name).problem, item.problem);
    }
}

TEST(RecordingName, TheExampleBecomesADialledCall)
{
    const CallRecords::ParsedName parsed =
        CallRecords::ParseRecordingName(L"x/calls01/2015-03-01_12-30-45_555-out.mp3@35$Li&7");
    // chanel is 0, and IsRc and rcCount are 1 for the single recording named; the other fields
    // come straight from the parsed parts.
    const CallRecordInfo record = CallRecords::RecordFromName(parsed.name, 0);
    EXPECT_EQ(record.type, 0);
    EXPECT_EQ(record.tel, L"555");
    EXPECT_EQ(record.name, L"Li");
    EXPECT_EQ(record.datetime, L"2015-03-01 12:30:45");
    EXPECT_EQ(record.duration, 35);
    EXPECT_EQ(record.indexRecord, 7);
    EXPECT_EQ(record.chanel, 0);
    EXPECT_EQ(record.IsRc, 1);
    EXPECT_EQ(record.rcCount, 1);

    // With 5, as CallTypeOfTag gives for loc, the name field takes the file name, and tel stays
    // empty even though the number part is 0000.
    const CallRecordInfo local = CallRecords::RecordFromName(
        CallRecords::ParseRecordingName(L"/record/2015-03/2015-03-04_09-10-11_0000-loc.mp3@61$&40").name, 5);
    EXPECT_EQ(local.name, L"2015-03-04_09-10-11_0000-loc.mp3");
    EXPECT_EQ(local.tel, L"");
}

TEST(RecordingName, SplittingAndNormalisingNeverReadPastTheEnd)
{
    EXPECT_EQ(CallRecords::SplitRecordingName(L"no-marks").devicePath, L"");
    EXPECT_EQ(CallRecords::SplitRecordingName(L"a/b@1").fileName, L"b");
    // The time needs all 19 characters of the date and time, and anything after them is ignored.
    EXPECT_EQ(CallRecords::NormalizeRecordTime(L"2015-03-01_12-30-4"), std::nullopt);
    EXPECT_EQ(CallRecords::NormalizeRecordTime(L"2015-03-01_12-30-45"), L"2015-03-01 12:30:45");
    EXPECT_EQ(CallRecords::NormalizeRecordTime(L"2015-03-01_12-30-45_555"), L"2015-03-01 12:30:45");
}

TEST(LocalRecordingPath, StaysInsideTheWorkingFolder)
{
    TempFolder folder;
    const std::wstring base = folder.wide();
    // Only the sub-folder and the file name are kept under the base, so the leading "x/" is
    // dropped.
    const auto local = CallRecords::LocalRecordingPath(base, L"x/calls01/2015-03-01_12-30-45_555-out.mp3");
    ASSERT_TRUE(local);
    EXPECT_EQ(local->subFolder, base + L"/calls01");
    EXPECT_EQ(local->file, base + L"/calls01/2015-03-01_12-30-45_555-out.mp3");
    const auto gbkFolder = CallRecords::LocalRecordingPath(base, L"/rec/昞昞昞昞昞昞昞/a.mp3");
    ASSERT_TRUE(gbkFolder);
    EXPECT_EQ(gbkFolder->file, base + L"/昞昞昞昞昞昞昞/a.mp3");

    // Each accepted path has seven characters between its last two "/". Here short/ and /abc/ give
    // fewer, and in the passwd path the seven before the file name, /../etc, hold a "/". Dot
    // names, an empty file name, and a backslash, tab or control character are refused too.
    for (const std::wstring devicePath : {
             L"x/../../../etc/passwd", // the sub-folder holds "/"
             L"/record/2015-03/..",
             L"/record/2015-03/.",
             L"/record/2015-03/",
             L"/record/2015-03/a\\b.mp3",
             L"/record/2015-03/a\x01.mp3",
             L"/record/2015\t03/a.mp3",
             L"/record/2015-0\\/a.mp3",
             L"short/a.mp3",
             L"/abc/a.mp3",
             L"no-slash.mp3",
             L"",
         }) {
        EXPECT_FALSE(CallRecords::LocalRecordingPath(base, devicePath)) << Util::Text::StringOp::ToUTF8(devicePath);
    }
    // An empty working folder is refused, whatever the device path.
    EXPECT_FALSE(CallRecords::LocalRecordingPath(L"", L"x/calls01/a.mp3"));

    // A sub-folder that is a link to elsewhere leads outside.
    TempFolder elsewhere;
    // Once 2015-03 is a link out of the folder, a path through it is refused. The 2015-04 folder,
    // which does not exist, still counts as inside.
    fs::create_directory_symlink(elsewhere.path(), folder.path() / "2015-03");
    EXPECT_FALSE(CallRecords::LocalRecordingPath(base, L"/record/2015-03/a.mp3"));
    EXPECT_FALSE(CallRecords::IsInsideFolder(base, base + L"/2015-03/a.mp3"));
    EXPECT_TRUE(CallRecords::IsInsideFolder(base, base + L"/2015-04/a.mp3"));
    // The folder itself and a ".." step are not inside, and folders are compared by whole names,
    // so sub does not hold subway. A trailing "/" on the folder is allowed.
    EXPECT_FALSE(CallRecords::IsInsideFolder(base, base));
    EXPECT_FALSE(CallRecords::IsInsideFolder(base, base + L"/../a.mp3"));
    EXPECT_FALSE(CallRecords::IsInsideFolder(base + L"/sub", base + L"/subway/a.mp3"));
    EXPECT_TRUE(CallRecords::IsInsideFolder(base + L"/", base + L"/sub/a.mp3"));
}

} // namespace
