// Every request the program reads with, against the stand-in with sample data, through UsbPort.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "protocol/Contact.h"
#include "protocol/InnerContact.h"
#include "protocol/ProtocolConstants.h"
#include "protocol/Requests.h"
#include "tests/standin/PhoneFixture.h"
#include "util/StringOp.h"

namespace StandinTest {
namespace {

namespace Type = Data::ResourceType;
using Standin::CallRecord;

// Uses the fixture's default sample unchanged; the subclasses below enlarge one part of it.
class QueryTest : public PhoneFixture {};

TEST_F(QueryTest, DeviceInformationHoldsEveryKeyTheHomePageReads)
{
    // The arguments after the type are the first and last index of a window; 0 to 30 is the window
    // these tests use when the reply is not a list of children.
    Data::Query query(Type::DeviceInfo, 0, 30);
    const json::Object reply = query.Transfer();
    ASSERT_EQ(reply.Find("error"), reply.End());
    // The reply must echo the session number of the query that asked for it.
    EXPECT_EQ(NumberOf(reply, "session"), query.session);
    const json::Object& data = DataOf(reply);
    EXPECT_EQ(TextOf(data, "serialnum").substr(0, 4), "KT74");
    EXPECT_FALSE(TextOf(data, "softversion").empty());
    EXPECT_GT(NumberOf(data, "totalspace"), NumberOf(data, "freespace"));
    EXPECT_GT(NumberOf(data, "freespace"), 0);
    EXPECT_GT(NumberOf(data, "record_duration"), 0);
    const std::vector<CallRecord> calls = phone->Store().Calls();
    EXPECT_EQ(NumberOf(data, "cardnum"), phone->Store().Cards().size());
    // Only records for which IsCall holds count as calls, so callnum can be smaller than the
    // number of records in the store.
    EXPECT_EQ(NumberOf(data, "callnum"),
              std::count_if(calls.begin(), calls.end(), [](const CallRecord& r) { return r.IsCall(); }));
    EXPECT_EQ(NumberOf(data, "ringnum"), phone->Store().Media(Standin::MediaKind::Ringtone).size());
    EXPECT_EQ(NumberOf(data, "recordnum"), phone->Store().RecordingCount());
}

TEST_F(QueryTest, CountsAnswerGetCountAndCountQueries)
{
    const std::vector<CallRecord> calls = phone->Store().Calls();
    struct Case {
        bool getCount;
        int type;
        std::size_t expected;
    };
    // Counts the records that carry one call type; the table below calls it with 0, 1 and 2 for
    // dialled, received and missed calls.
    const auto ofType = [&calls](int calltype) {
        return static_cast<std::size_t>(std::count_if(
            calls.begin(), calls.end(), [calltype](const CallRecord& r) { return r.HasCallType(calltype); }));
    };
    // The first three types are counted with GetCount and the last four with an ordinary Query;
    // both kinds of reply carry data.count.
    const Case cases[] = {
        {true, Type::ContactCards, phone->Store().Cards().size()},
        {true, Type::GroupDirectory, phone->Store().Directory().size()},
        {true, Type::CallRecords,
         static_cast<std::size_t>(
             std::count_if(calls.begin(), calls.end(), [](const CallRecord& r) { return r.IsCall(); }))},
        {false, Type::DialledCalls, ofType(0)},
        {false, Type::ReceivedCalls, ofType(1)},
        {false, Type::MissedCalls, ofType(2)},
        {false, Type::RecordingCount, phone->Store().RecordingCount()},
    };
    for (const Case& c : cases) {
        json::Object reply;
        if (c.getCount)
            reply = Data::GetCount(c.type).Transfer();
        else
            reply = Data::Query(c.type, 0, 30).Transfer();
        ASSERT_NE(reply.Find("data"), reply.End()) << c.type;
        EXPECT_EQ(NumberOf(DataOf(reply), "count"), c.expected) << c.type;
        // A zero expectation would let an empty reply pass, so each kind must be present in the
        // sample.
        EXPECT_GT(c.expected, 0u) << c.type;
    }
    // The call-record page shows the count of all records over the rows of its three call types.
    double listed = 0;
    for (int type : {Type::DialledCalls, Type::ReceivedCalls, Type::MissedCalls})
        listed += NumberOf(DataOf(Data::Query(type, 0, 30).Transfer()), "count");
    // The three per-type counts must add up to the CallRecords total. For example, 4 dialled, 6
    // received and 3 missed calls give 13.
    EXPECT_EQ(NumberOf(DataOf(Data::GetCount(Type::CallRecords).Transfer()), "count"), listed);
    // A record of type 4 exists, so the sum above is checked while the store also holds a record
    // outside the three listed types.
    EXPECT_TRUE(std::any_of(calls.begin(), calls.end(), [](const CallRecord& r) { return r.type == 4; }));
}

class SevenCards : public QueryTest {
    Standin::SampleOptions Sample() const override
    {
        Standin::SampleOptions options;
        // With seven cards, the windows 0–4 and 5–6 cover the book exactly, and a window from 7 on
        // starts past its end.
        options.cards = 7;
        return options;
    }
};

// The count field of a window is the index of its last card.
TEST_F(SevenCards, CardWindowsAreReadByTheirFirstAndLastIndex)
{
    const std::vector<Standin::Card> cards = phone->Store().Cards();
    ASSERT_EQ(cards.size(), 7u);
    std::vector<Data::CardInfo> read;
    // Each tuple holds a first index, a last index (inclusive) and the expected size: 0..4 gives 5
    // cards and 5..6 gives 2.
    for (const auto& [begin, last, expected] : {std::tuple{0, 4, 5u}, std::tuple{5, 6, 2u}}) {
        const json::Object reply = Data::Query(Type::ContactCards, begin, last).Transfer();
        const json::Array& children = ChildrenOf(reply);
        ASSERT_EQ(children.Size(), expected);
        for (const json::UnknownElement& child : children)
            read.push_back(Data::CardInfo::CardFromJson(child));
    }
    ASSERT_EQ(read.size(), cards.size());
    for (std::size_t i = 0; i < cards.size(); ++i) {
        EXPECT_EQ(Gbk(read[i].name), cards[i].name);
        EXPECT_EQ(Gbk(read[i].pyt), cards[i].pyt);
        EXPECT_EQ(Gbk(read[i].tel), cards[i].tel);
        // The card type comes back as wide decimal text, while the store keeps it as a number.
        EXPECT_EQ(read[i].type, std::to_wstring(cards[i].type));
    }
    // The first sample card's name has a GBK trail byte 0x5C and arrives unchanged.
    EXPECT_EQ(read[0].name, L"赵昞");
    // 赵 takes bytes 0–1 and 昞 bytes 2–3, so the trail byte sits at index 3; a reader that
    // unescaped it would change the name.
    EXPECT_EQ(cards[0].name.find('\\'), 3u);
    // A window past the end is clipped; one beyond it is empty.
    EXPECT_EQ(ChildrenOf(Data::Query(Type::ContactCards, 5, 9).Transfer()).Size(), 2u);
    EXPECT_EQ(ChildrenOf(Data::Query(Type::ContactCards, 7, 11).Transfer()).Size(), 0u);
}

class HundredTwentyEntries : public QueryTest {
    Standin::SampleOptions Sample() const override
    {
        Standin::SampleOptions options;
        // 120 entries need three windows: two full windows of fifty and a last one of twenty.
        options.directoryEntries = 120;
        return options;
    }
};

TEST_F(HundredTwentyEntries, GroupDirectoryIsReadInWindowsOfFifty)
{
    const std::vector<Standin::DirectoryEntry> entries = phone->Store().Directory();
    std::vector<Data::InnerContactInfo> read;
    for (const auto& [begin, last, expected] :
         {std::tuple{0, 49, 50u}, std::tuple{50, 99, 50u}, std::tuple{100, 119, 20u}}) {
        const json::Object childrenReply = Data::Query(Type::GroupDirectory, begin, last).Transfer();
        const json::Array& children = ChildrenOf(childrenReply);
        ASSERT_EQ(children.Size(), expected);
        for (const json::UnknownElement& child : children)
            read.push_back(Data::InnerContactInfo::FromJson(child));
    }
    ASSERT_EQ(read.size(), 120u);
    for (std::size_t i = 0; i < read.size(); ++i) {
        // Directory entries are compared after conversion to UTF-8, whereas cards are compared as
        // the stored GBK bytes.
        EXPECT_EQ(Util::Text::StringOp::ToUTF8(read[i].name), entries[i].name);
        EXPECT_EQ(Util::Text::StringOp::ToUTF8(read[i].department1), entries[i].department1);
        EXPECT_EQ(Util::Text::StringOp::ToUTF8(read[i].department3), entries[i].department3);
        EXPECT_EQ(Util::Text::StringOp::ToUTF8(read[i].duty), entries[i].duty);
    }
    // Three levels of departments, the third sometimes empty.
    EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [](const auto& e) { return e.department3.empty(); }));
    // Both cases must exist, so the department3 comparisons above cover an empty level and a
    // filled one.
    EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [](const auto& e) { return !e.department3.empty(); }));
}

// The call-record page's road: a count per call type, then pages of five by QueryCall.
TEST_F(QueryTest, CallRecordsAreListedPerCallTypeInPagesOfFive)
{
    const std::vector<CallRecord> calls = phone->Store().Calls();
    // The order 1, 0, 2 does not follow the numbering. For each type, the first request fetches
    // its count and the rest page through its records.
    for (int calltype : {1, 0, 2}) {
        const int total =
            static_cast<int>(NumberOf(DataOf(Data::Query(Type::DialledCalls + calltype, 0, 30).Transfer()), "count"));
        std::vector<CallRecord> expected;
        std::copy_if(calls.begin(), calls.end(), std::back_inserter(expected),
                     [calltype](const CallRecord& r) { return r.HasCallType(calltype); });
        ASSERT_EQ(total, static_cast<int>(expected.size()));
        std::size_t next = 0;
        // Pages of five with an inclusive last index. For a total of 12, the pages are 0..4, 5..9
        // and 10..11, the last cut by total - 1.
        for (int first = 0; first < total; first += 5) {
            Data::Query query(Type::CallRecords, first, 30);
            // The query built for CallRecords is narrowed by QueryCall to one call type and one
            // window before it is sent.
            query.QueryCall(Type::CallRecords, calltype, first, std::min(first + 4, total - 1));
            const json::Object reply = query.Transfer();
            for (const json::UnknownElement& element : ChildrenOf(reply)) {
                const json::Object& child = element;
                // Stops before indexing past the expected records if the telephone returns too
                // many rows.
                ASSERT_LT(next, expected.size());
                const CallRecord& record = expected[next++];
                EXPECT_EQ(TextOf(child, "name"), record.name);
                EXPECT_EQ(TextOf(child, "tel"), record.tel);
                EXPECT_EQ(TextOf(child, "datetime"), record.datetime);
                EXPECT_EQ(NumberOf(child, "type"), record.type);
                EXPECT_EQ(NumberOf(child, "duration"), record.duration);
                EXPECT_EQ(NumberOf(child, "chanel"), record.chanel);
                EXPECT_EQ(NumberOf(child, "indexRecord"), record.indexRecord);
                EXPECT_EQ(NumberOf(child, "rcCount"), record.recordings.size());
                EXPECT_EQ(child["IsRc"].As<json::Boolean>().Value(), !record.recordings.empty());
                EXPECT_TRUE(child["rcPath"].Is<json::String>());
            }
        }
        // Every record of the type must have arrived across the pages, with none missing.
        EXPECT_EQ(next, expected.size()) << "call type " << calltype;
    }
}

// Recording names have the shape the copy of recordings takes apart.
TEST_F(QueryTest, RecordingListsNameEachRecordingByPathDurationContactAndRecord)
{
    const std::vector<std::string> names = phone->Store().RecordingNames(0, phone->Store().RecordingCount());
    ASSERT_FALSE(names.empty());
    for (std::size_t i = 0; i < names.size(); ++i) {
        // SoundAtIndex takes the index as decimal text in name; an rcCount of 1 asks for one
        // recording name.
        Data::QuerySound query(Data::QuerySound::SoundAtIndex);
        query.name = std::to_wstring(i);
        query.rcCount = 1;
        const json::Object childrenReply = query.Transfer();
        const json::Array& children = ChildrenOf(childrenReply);
        ASSERT_EQ(children.Size(), 1u);
        const std::string& name = TextOf(children[0], "name");
        EXPECT_EQ(name, names[i]);
        // rfind takes the last '@', '$' and '&', and they must appear in that order: path, then
        // duration, contact and record, as the test name gives.
        const std::size_t at = name.rfind('@'), dollar = name.rfind('$'), amp = name.rfind('&');
        ASSERT_TRUE(at != std::string::npos && at < dollar && dollar < amp);
        const std::string path = name.substr(0, at);
        const std::size_t slash = path.rfind('/');
        // The slash may not come early in the path: at least seven characters must precede it,
        // leaving room for the folders before the file.
        ASSERT_GE(slash, 7u);
        const std::string file = path.substr(slash + 1);
        EXPECT_NE(file.find(".mp3"), std::string::npos);
        // These positions follow the start-time prefix that SampleTest builds from a record's
        // datetime: '-' after the year and '_' between date and time.
        EXPECT_EQ(file[4], '-');
        EXPECT_EQ(file[10], '_');
        EXPECT_GT(std::stoi(name.substr(at + 1, dollar - at - 1)), 0);
    }
    // An index equal to the count is one past the last recording.
    Data::QuerySound beyond(Data::QuerySound::SoundAtIndex);
    beyond.name = std::to_wstring(names.size());
    beyond.rcCount = 1;
    EXPECT_EQ(ChildrenOf(beyond.Transfer()).Size(), 0u);

    // The recordings of one record, asked by its index.
    const std::vector<CallRecord> calls = phone->Store().Calls();
    const auto withTwo =
        std::find_if(calls.begin(), calls.end(), [](const CallRecord& r) { return r.recordings.size() == 2; });
    ASSERT_NE(withTwo, calls.end());
    Data::QuerySound ofRecord(Data::QuerySound::SoundsOfRecord);
    // SoundsOfRecord takes a record's indexRecord as decimal text and, with rcCount 2, lists both
    // of its recordings in stored order.
    ofRecord.name = std::to_wstring(withTwo->indexRecord);
    ofRecord.rcCount = 2;
    const json::Object reply = ofRecord.Transfer();
    EXPECT_EQ(NumberOf(reply, "return_code"), 0);
    const json::Array& children = ChildrenOf(reply);
    ASSERT_EQ(children.Size(), 2u);
    for (std::size_t i = 0; i < 2; ++i)
        EXPECT_EQ(TextOf(children[i], "name"), Standin::RecordingName(*withTwo, withTwo->recordings[i]));

    Data::QuerySound missing(Data::QuerySound::SoundsOfRecord);
    // The sample holds no record with this index, so a nonzero return code is expected.
    missing.name = L"999999";
    missing.rcCount = 1;
    EXPECT_NE(NumberOf(missing.Transfer(), "return_code"), 0);
}

TEST_F(QueryTest, RecordingDownloadInRawModeIsByteIdentical)
{
    // Each recording's download is compared with its stored file; the loop stops after three.
    const std::vector<CallRecord> calls = phone->Store().Calls();
    int checked = 0;
    for (const CallRecord& record : calls) {
        for (const Standin::Recording& recording : record.recordings) {
            // The leading '/' is dropped, because joining an absolute path with std::filesystem's
            // operator/ would replace the recordings folder instead of extending it.
            std::ifstream in(phone->Store().Folder() / "recordings" / recording.path.substr(1), std::ios::binary);
            const std::string stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            ASSERT_GT(stored.size(), 1948u) << recording.path; // several frames
            Data::QuerySound query(Data::QuerySound::SoundFile);
            query.name = Util::Text::StringOp::ToUnicode(recording.path);
            std::string raw;
            // In raw mode, the JSON result is expected to be empty and the file bytes arrive in
            // raw.
            EXPECT_TRUE(query.Transfer(raw).Empty());
            EXPECT_EQ(raw, stored) << recording.path;
            if (++checked == 3)
                return;
        }
    }
    // Reached only when the records hold fewer than three recordings in all.
    FAIL() << "fewer than three recordings";
}

TEST_F(QueryTest, UnknownRecordingGivesNoBytes)
{
    Data::QuerySound query(Data::QuerySound::SoundFile);
    // The '..' parts climb above the recordings folder to the card file; the telephone must send
    // nothing back.
    query.name = L"/record/2015-03/../../cards.json";
    std::string raw;
    query.Transfer(raw);
    EXPECT_TRUE(raw.empty());
}

TEST_F(QueryTest, RingtonesAndPicturesAreListedWithDurationAndSize)
{
    const json::Object ringtonesReply = Data::Query(Type::Ringtones, 0, 30).Transfer();
    const json::Array& ringtones = ChildrenOf(ringtonesReply);
    // The sample has four ringtones, each between 8 and 20 seconds long.
    ASSERT_EQ(ringtones.Size(), 4u);
    for (const json::UnknownElement& element : ringtones) {
        const json::Object& child = element;
        EXPECT_GE(NumberOf(child, "duration"), 8) << TextOf(child, "name");
        EXPECT_LE(NumberOf(child, "duration"), 20);
    }
    // Ringtone names are compared as GBK bytes, while picture names below arrive in UTF-8 and are
    // converted first.
    EXPECT_EQ(TextOf(ringtones[3], "name"), Gbk(L"鸟语花香.wav"));

    const json::Object picturesReply = Data::Query(Type::Pictures, 0, 30).Transfer();
    const json::Array& pictures = ChildrenOf(picturesReply);
    const std::vector<Standin::MediaItem> stored = phone->Store().Media(Standin::MediaKind::Picture);
    ASSERT_EQ(pictures.Size(), stored.size());
    EXPECT_TRUE(std::any_of(stored.begin(), stored.end(),
                            [](const Standin::MediaItem& item) { return item.name == Gbk(L"山水.jpg"); }));
    for (std::size_t i = 0; i < stored.size(); ++i) {
        // Listed in UTF-8, stored as the GBK the requests carry.
        EXPECT_EQ(Util::Text::StringOp::FromUTF8(TextOf(pictures[i], "name")),
                  Util::Text::StringOp::ToUnicode(stored[i].name));
        // The listed size must equal the stored size for each picture, in the same order.
        EXPECT_EQ(NumberOf(pictures[i], "size"), stored[i].size);
    }
}

} // namespace
} // namespace StandinTest
