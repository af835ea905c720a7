/*
 * Checks the exact JSON text each request class sends, as TextOf takes it from the one packet that
 * carries it. Sessions come from a process-wide counter, so the expected texts splice in
 * Session(request) instead of fixed numbers. Each text is indented with tabs, puts " : " between
 * key and value, and orders method, type, session, id and data. Creator names and contact cards go
 * out in code page 936, and inner-contact entries go out in UTF-8.
 */
#include <gtest/gtest.h>

#include "protocol/Contact.h"
#include "protocol/InnerContact.h"
#include "protocol/ProtocolConstants.h"
#include "protocol/Requests.h"
#include "tests/protocol/TextHelpers.h"

using namespace Data;

namespace {

// "张" in code page 936 and in UTF-8.
const std::string ZhangGbk = "\xD5\xC5";
const std::string ZhangUtf8 = "\xE5\xBC\xA0";

} // namespace

TEST(RequestText, NamedItemRequests)
{
    Creator creator(ResourceType::Pictures);
    creator.name = L"张.jpg";
    // ResourceType::Pictures is sent as the text "47", and the name's non-ASCII part as its
    // code-page bytes.
    EXPECT_EQ(TextOf(creator),
              "{\n\t\"method\" : \"create\",\n\t\"type\" : \"47\",\n\t\"session\" : " + Session(creator) +
                  ",\n\t\"id\" : 0,\n\t\"data\" : {\n\t\t\"name\" : \"" + ZhangGbk + ".jpg\"\n\t}\n}");

    Destroy destroy;
    // A Destroy made without arguments targets ringtones, sent as "48".
    EXPECT_EQ(destroy.type, ResourceType::Ringtones);
    destroy.name = L"ring.mp3";
    EXPECT_EQ(TextOf(destroy),
              "{\n\t\"method\" : \"destroy\",\n\t\"type\" : \"48\",\n\t\"session\" : " + Session(destroy) +
                  ",\n\t\"id\" : 0,\n\t\"data\" : {\n\t\t\"name\" : "
                  "\"ring.mp3\"\n\t}\n}");
}

TEST(RequestText, QueryCallKeepsBegin)
{
    Query query(ResourceType::GroupDirectory, 100, 30);
    EXPECT_EQ(query.calltype, 0);
    // begin keeps the constructor's 100, while type, count and calltype take the new values; the 7
    // passed here does not appear in the text.
    query.QueryCall(ResourceType::CallRecords, 2, 7, 34);
    EXPECT_EQ(query.method, L"query.children");
    EXPECT_EQ(TextOf(query),
              "{\n\t\"method\" : \"query.children\",\n\t\"type\" : \"45\",\n\t\"session\" : " + Session(query) +
                  ",\n\t\"id\" : 0,\n\t\"data\" : {\n\t\t\"begin\" : 100,\n\t\t\"count\" : 34,\n"
                  "\t\t\"calltype\" : 2\n\t}\n}");
}

TEST(RequestText, QuerySoundKindsAndTheRawReplyFlag)
{
    QuerySound file;
    file.name = L"/rec/0000001/a.spx@1";
    // The default kind sends the name as given, uses id 1 and sets s_rawReply_ to 1.
    EXPECT_EQ(TextOf(file),
              "{\n\t\"method\" : \"query.children\",\n\t\"type\" : \"46\",\n\t\"session\" : " + Session(file) +
                  ",\n\t\"id\" : 1,\n\t\"data\" : {\n\t\t\"name\" : \"/rec/0000001/a.spx@1\"\n\t}\n}");
    EXPECT_EQ(s_rawReply_, 1);

    QuerySound ofRecord(QuerySound::SoundsOfRecord);
    ofRecord.name = L"12";
    ofRecord.rcCount = 3;
    // SoundsOfRecord sends the name as the number indexRecord, together with rcCount, uses id 2
    // and sets s_rawReply_ back to 0.
    EXPECT_EQ(TextOf(ofRecord),
              "{\n\t\"method\" : \"query.children\",\n\t\"type\" : \"46\",\n\t\"session\" : " + Session(ofRecord) +
                  ",\n\t\"id\" : 2,\n\t\"data\" : {\n\t\t\"indexRecord\" : 12,\n"
                  "\t\t\"rcCount\" : 3\n\t}\n}");
    EXPECT_EQ(s_rawReply_, 0);

    QuerySound atIndex(QuerySound::SoundAtIndex);
    atIndex.name = L"abc";
    // A name that is not a number goes out as indexRecord 0.
    EXPECT_NE(TextOf(atIndex).find("\"indexRecord\" : 0,"), std::string::npos);

    // An unknown kind sends an empty body and leaves the flag as the previous request left it.
    const QuerySound unknown(static_cast<QuerySound::QuerySoundType>(4));
    // Trying both starting values shows that the unknown kind neither sets nor clears the flag.
    for (int before : {0, 1}) {
        s_rawReply_ = before;
        EXPECT_EQ(TextOf(unknown),
                  "{\n\t\"method\" : \"query.children\",\n\t\"type\" : \"46\",\n\t\"session\" : " + Session(unknown) +
                      ",\n\t\"id\" : 4,\n\t\"data\" : {}\n}");
        EXPECT_EQ(s_rawReply_, before);
    }
    // Building a GetCount text also sets s_rawReply_ back to 0.
    const GetCount count(ResourceType::ContactCards);
    s_rawReply_ = 1;
    TextOf(count);
    EXPECT_EQ(s_rawReply_, 0);
}

TEST(RequestText, SyncContactSendsCardsInTheAnsiCodePage)
{
    SyncContact empty(true);
    // isreset carries the constructor's flag as 1 or 0, and count is the number of cards, which
    // may be zero.
    EXPECT_EQ(TextOf(empty),
              "{\n\t\"method\" : \"create\",\n\t\"type\" : \"50\",\n\t\"session\" : " + Session(empty) +
                  ",\n\t\"id\" : 0,\n\t\"data\" : {\n\t\t\"count\" : 0,\n\t\t\"isreset\" : 1,\n"
                  "\t\t\"children\" : []\n\t}\n}");

    SyncContact sync(false);
    CardInfo card;
    card.name = L"张";
    card.pyt = L"z";
    card.tel = L"123";
    card.type = L"3";
    sync.AppendCard(card);
    // A default card is still sent, with empty strings and type 0.
    sync.AppendCard(std::vector<CardInfo>{CardInfo{}});
    const std::string expected =
        "{\n\t\"method\" : \"create\",\n\t\"type\" : \"50\",\n\t\"session\" : " + Session(sync) +
        ",\n\t\"id\" : 0,\n\t\"data\" : {\n\t\t\"count\" : 2,\n\t\t\"isreset\" : 0,\n"
        "\t\t\"children\" : [\n"
        "\t\t\t{\n\t\t\t\t\"name\" : \"" +
        ZhangGbk +
        "\",\n\t\t\t\t\"pyt\" : \"z\",\n\t\t\t\t\"tel\" : \"123\",\n\t\t\t\t\"type\" : 3\n"
        "\t\t\t},\n"
        "\t\t\t{\n\t\t\t\t\"name\" : \"\",\n\t\t\t\t\"pyt\" : \"\",\n\t\t\t\t\"tel\" : \"\",\n"
        "\t\t\t\t\"type\" : 0\n\t\t\t}\n"
        "\t\t]\n\t}\n}";
    EXPECT_EQ(TextOf(sync), expected);

    // Contact records ride along unsent; a copy keeps the session.
    sync.AppendContact(ContactInfo{});
    sync.AppendContact(std::vector<ContactInfo>(2));
    // Both overloads append: one record plus a vector of two gives three.
    EXPECT_EQ(sync.contacts.size(), 3u);
    const SyncContact copy = sync;
    EXPECT_EQ(copy.session, sync.session);
    EXPECT_EQ(TextOf(copy), expected);
}

TEST(RequestText, SyncInnerContactSendsEntriesInUtf8WithDutyLast)
{
    SyncInnerContact empty(false);
    EXPECT_EQ(TextOf(empty),
              "{\n\t\"method\" : \"create\",\n\t\"type\" : \"49\",\n\t\"session\" : " + Session(empty) +
                  ",\n\t\"id\" : 0,\n\t\"data\" : {\n\t\t\"count\" : 0,\n\t\t\"isreset\" : 0,\n"
                  "\t\t\"children\" : []\n\t}\n}");

    InnerContactInfo entry;
    entry.name = L"张";
    entry.mobilestelephone = L"13800000000";
    entry.mobilestelephone2 = L"2";
    entry.workstelephone = L"3";
    entry.workstelephone2 = L"4";
    entry.duty = L"经理";
    entry.department1 = L"a";
    entry.department2 = L"b";
    entry.department3 = L"c";
    SyncInnerContact sync(true);
    sync.AppendContact(entry);
    // duty comes last even though it is set before the departments, and every string is sent as
    // UTF-8, not only the name.
    const std::string expected =
        "{\n\t\"method\" : \"create\",\n\t\"type\" : \"49\",\n\t\"session\" : " + Session(sync) +
        ",\n\t\"id\" : 0,\n\t\"data\" : {\n\t\t\"count\" : 1,\n\t\t\"isreset\" : 1,\n"
        "\t\t\"children\" : [\n\t\t\t{\n"
        "\t\t\t\t\"name\" : \"" +
        ZhangUtf8 +
        "\",\n"
        "\t\t\t\t\"mobilestelephone\" : \"13800000000\",\n"
        "\t\t\t\t\"mobilestelephone2\" : \"2\",\n"
        "\t\t\t\t\"workstelephone\" : \"3\",\n"
        "\t\t\t\t\"workstelephone2\" : \"4\",\n"
        "\t\t\t\t\"department1\" : \"a\",\n"
        "\t\t\t\t\"department2\" : \"b\",\n"
        "\t\t\t\t\"department3\" : \"c\",\n"
        "\t\t\t\t\"duty\" : \"\xE7\xBB\x8F\xE7\x90\x86\"\n"
        "\t\t\t}\n\t\t]\n\t}\n}";
    EXPECT_EQ(TextOf(sync), expected);
    const SyncInnerContact copy = sync;
    EXPECT_EQ(copy.session, sync.session);
    EXPECT_EQ(TextOf(copy), expected);
}
