/*
 * Pins down how sessions are numbered and the plainest request texts. The expected numbers hold
 * only when no request was built earlier in the process.
 */
#include <gtest/gtest.h>

#include "protocol/ProtocolConstants.h"
#include "protocol/Requests.h"
#include "tests/protocol/TextHelpers.h"

// The first requests of a process, whatever their classes, carry 500001 and 500002.
TEST(SessionOrder, FirstRequestsOfTheProcessAndTheirTexts)
{
    const Data::GetCount count(Data::ResourceType::ContactCards);
    EXPECT_EQ(count.session, 500001);
    // GetCount sends no data member and puts type last, after id.
    EXPECT_EQ(TextOf(count),
              "{\n"
              "\t\"method\" : \"getcount\",\n"
              "\t\"session\" : 500001,\n"
              "\t\"id\" : 0,\n"
              "\t\"type\" : \"50\"\n"
              "}");

    const Data::Query query(Data::ResourceType::DeviceInfo, 0, 30);
    EXPECT_EQ(TextOf(query),
              "{\n"
              "\t\"method\" : \"query.children\",\n"
              "\t\"type\" : \"40\",\n"
              "\t\"session\" : 500002,\n"
              "\t\"id\" : 0,\n"
              "\t\"data\" : {\n"
              "\t\t\"begin\" : 0,\n"
              "\t\t\"count\" : 30,\n"
              "\t\t\"calltype\" : 0\n"
              "\t}\n"
              "}");

    // A copy keeps the session it was copied from and uses up no number, so the next request still
    // gets 500003.
    const Data::Query copy = query;
    EXPECT_EQ(copy.session, 500002);
    const Data::DeviceRequest bare(0);
    EXPECT_EQ(bare.session, 500003);
    EXPECT_EQ(bare.waitFactor, 0u);
    // A bare DeviceRequest yields no text.
    EXPECT_EQ(TextOf(bare), "");
}
