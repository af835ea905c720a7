/*
 * Each test builds call records with Record and checks one of the view's helpers against the
 * labels, filter results, search matches, sort orders or local-file rows the page shows. Records
 * differ only in the fields a case needs, so each expectation isolates one rule.
 */
#include "app/records/calls/CallRecordView.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace CallRecords;

// Fills the five fields a case varies; every other field, such as IsRc, keeps the CallRecordInfo
// default, so a test sets it itself when it matters.
CallRecordInfo Record(int type, const std::wstring& name, const std::wstring& tel,
                      const std::wstring& datetime = L"2015-03-01 10:00:00", int duration = 0)
{
    CallRecordInfo record;
    record.type = type;
    record.name = name;
    record.tel = tel;
    record.datetime = datetime;
    record.duration = duration;
    return record;
}

TEST(CallRecordView, LabelsNameTheCallAndItsType)
{
    // The label is the name when there is one, otherwise the number, then a bracketed type word;
    // type -2 gives empty brackets, and types 5 and 9 get no brackets at all.
    EXPECT_EQ(RecordLabel(Record(1, L"", L"13800138000")), L"13800138000[已接]");
    EXPECT_EQ(RecordLabel(Record(0, L"王五", L"555")), L"王五[已拨]");
    EXPECT_EQ(RecordLabel(Record(3, L"", L"555")), L"555[未接]");
    EXPECT_EQ(RecordLabel(Record(4, L"", L"555")), L"555[留言]");
    EXPECT_EQ(RecordLabel(Record(-2, L"", L"555")), L"555[]");
    EXPECT_EQ(RecordLabel(Record(5, L"a.mp3", L"")), L"a.mp3");
    EXPECT_EQ(RecordLabel(Record(9, L"", L"555")), L"555");
}

TEST(CallRecordView, TheTypeFilterShowsItsTypesAndLocalRecordingsOnlyUnderAll)
{
    // Types 2 and 3 both fall under MissedCalls, and types 5 and 8 pass only AllCalls; the inner
    // loop treats the filter entries as consecutive ints from AllCalls to VoiceMessages.
    const struct {
        int type;
        int passes; // the one entry besides AllCalls that shows it; AllCalls for none
    } cases[] = {{0, DialledCalls},  {1, ReceivedCalls}, {2, MissedCalls}, {3, MissedCalls},
                 {4, VoiceMessages}, {5, AllCalls},      {8, AllCalls}};
    for (const auto& item : cases) {
        const CallRecordInfo record = Record(item.type, L"", L"555");
        for (int filter = AllCalls; filter <= VoiceMessages; ++filter)
            EXPECT_EQ(PassesTypeFilter(record, filter), filter == AllCalls || filter == item.passes)
                << item.type << " under " << filter;
    }
}

TEST(CallRecordView, SearchContainsNamesAndNumbersAndStartsTimes)
{
    const CallRecordInfo record = Record(1, L"Zhang138", L"02166138000", L"2015-03-01 10:00:00");
    // "138" sits in both the name and the number; times match only from their start, so "2015-03"
    // passes and "03-01" fails, and "zhang" fails because matching keeps case.
    EXPECT_TRUE(MatchesSearch(record, AllFields, L"138"));
    EXPECT_TRUE(MatchesSearch(record, AllFields, L"2015-03"));
    EXPECT_FALSE(MatchesSearch(record, AllFields, L"03-01"));
    EXPECT_FALSE(MatchesSearch(record, AllFields, L"zhang"));
    EXPECT_TRUE(MatchesSearch(record, ContactField, L"Zhang"));
    EXPECT_FALSE(MatchesSearch(record, ContactField, L"021"));
    EXPECT_TRUE(MatchesSearch(record, NumberField, L"021"));
    EXPECT_FALSE(MatchesSearch(record, NumberField, L"Zhang"));
    EXPECT_TRUE(MatchesSearch(record, TimeField, L"2015-03-01 10"));
    EXPECT_FALSE(MatchesSearch(record, TimeField, L"10:00"));
}

TEST(CallRecordView, ColumnsSortByNumberTimeDurationAndRecordings)
{
    // a has the smaller number but the later name, time and longer duration; b is the recording.
    // Column 3 puts the non-recording first ascending and last descending.
    CallRecordInfo a = Record(0, L"Z", L"111", L"2015-03-02 00:00:00", 90);
    CallRecordInfo b = Record(0, L"A", L"222", L"2015-03-01 00:00:00", 10);
    b.IsRc = 1;
    EXPECT_TRUE(CompareRecords(0, true, a, b)); // by number, not by the name shown
    EXPECT_FALSE(CompareRecords(0, false, a, b));
    EXPECT_TRUE(CompareRecords(1, true, b, a));
    EXPECT_TRUE(CompareRecords(2, true, b, a));
    EXPECT_TRUE(CompareRecords(3, true, a, b));
    EXPECT_TRUE(CompareRecords(3, false, b, a));
    // Equal records compare false, as a strict ordering for sorting needs.
    EXPECT_FALSE(CompareRecords(2, true, a, a));
}

TEST(CallRecordView, EntriesWithoutStartTimeGiveOneLocalRowPerFile)
{
    // The empty part between ";;" yields no row, so three parts give three rows; the part with '@'
    // splits into start and length, the bare Windows path gets its whole file name as start and
    // "0" as length.
    const std::vector<LocalFileRow> rows =
        LocalFileRows(L"/w/2015-03-05/2015-03-05 10-00-00.mp3@42;;C:\\rec\\short.mp3;plain");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].start, L"2015-03-05 10-00-00");
    EXPECT_EQ(rows[0].length, L"42");
    EXPECT_EQ(rows[0].file, L"2015-03-05 10-00-00.mp3@42");
    EXPECT_EQ(rows[1].start, L"short.mp3");
    EXPECT_EQ(rows[1].length, L"0");
    EXPECT_EQ(rows[2].file, L"plain");
}

} // namespace
