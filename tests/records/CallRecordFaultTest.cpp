// The call-record page under faults: hostile index files and telephones, windows closed in the
// middle of a copy, folders that cannot be written.
#include "app/records/calls/CallRecordFiles.h"
#include "app/shell/ControlIds.h"
#include "tests/records/CallPageFixture.h"

namespace {

using namespace CallPageTest;

using CallRecordFaultTest = CallPageFixture;

// An index of a record and 250 elements that are none: the record is listed, and the problem
// list names the first hundred and counts the rest.
TEST_F(CallRecordFaultTest, AnIndexOfManyNonRecordsReportsTheFirstHundred)
{
    StartWithoutTelephone();
    CallRecordInfo record;
    record.tel = L"555";
    record.type = 1;
    record.datetime = L"2015-03-01 10:00:00";
    json::Array index;
    index.push_back(CallRecordToJson(record));
    for (int i = 0; i < 250; ++i)
        index.push_back(json::Number(i % 10));
    WriteFile(Folder() / "thjl.dat", CallRecords::IndexText(index));
    CallRecord& page = ShowPage(-1);

    EXPECT_EQ(Column(page.pcList, 0), std::vector<std::wstring>{L"555[已接]"});
    const std::vector<std::wstring> shown = Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind(L"1. 索引文件 thjl.dat 中的第 2 项无法读取，已跳过（文件中保留原样）：Bad cast\n", 0), 0u);
    EXPECT_NE(shown[0].find(L"\n100. 索引文件 thjl.dat 中的第 101 项"), std::wstring::npos);
    EXPECT_EQ(shown[0].find(L"第 102 项"), std::wstring::npos);
    EXPECT_TRUE(shown[0].ends_with(L"\n另有 150 个问题未列出。\n"));
}

} // namespace
