/*
 * Checks how CardInfo, ContactInfo and InnerContactInfo convert between json::Object and their
 * wide-string fields. Each record is written with ToJson or CardToJson and read back with FromJson
 * or CardFromJson. The readers turn a numeric type into truncated decimal text, and throw
 * json::Exception naming a missing key or reporting "Bad cast" for a wrongly typed value. The
 * writers are checked for key order and for how names are encoded, which differs between cards and
 * the other two records.
 */
#include <gtest/gtest.h>

#include <functional>

#include "json/Exception.h"
#include "protocol/Contact.h"
#include "protocol/InnerContact.h"

using namespace Data;

namespace {

// Fills the three string members a card reader needs and leaves `type` to the caller, so a test
// can pass a number, a string or an out-of-range value.
json::Object Card(json::UnknownElement type)
{
    json::Object card;
    card["name"] = json::String("A");
    card["pyt"] = json::String("B");
    card["tel"] = json::String("123");
    card["type"] = type;
    return card;
}

// Runs `read` and returns the json::Exception text it throws, or "" when it throws nothing.
std::string FailureOf(const std::function<void()>& read)
{
    try {
        read();
    } catch (const json::Exception& failure) {
        return failure.what();
    }
    return {};
}

// Gives all nine fields distinct values, so a swapped or dropped field in a round trip shows up in
// SameEntry.
InnerContactInfo SampleEntry()
{
    InnerContactInfo entry;
    entry.name = L"张";
    entry.mobilestelephone = L"1";
    entry.mobilestelephone2 = L"2";
    entry.workstelephone = L"3";
    entry.workstelephone2 = L"4";
    entry.duty = L"工程师";
    entry.department1 = L"总部";
    entry.department2 = L"研发";
    entry.department3 = L"一组";
    return entry;
}

// Compares the nine fields one by one; a field left out here would go unchecked by every round
// trip below.
bool SameEntry(const InnerContactInfo& a, const InnerContactInfo& b)
{
    return a.name == b.name && a.mobilestelephone == b.mobilestelephone && a.mobilestelephone2 == b.mobilestelephone2 &&
        a.workstelephone == b.workstelephone && a.workstelephone2 == b.workstelephone2 && a.duty == b.duty &&
        a.department1 == b.department1 && a.department2 == b.department2 && a.department3 == b.department3;
}

} // namespace

TEST(CardInfo, GroupNumberBecomesDecimalText)
{
    const struct {
        double type;
        const wchar_t* text;
    } cases[] = {{3, L"3"}, {3.7, L"3"}, {2.9, L"2"}, {-1.5, L"-1"}, {1e300, L"2147483647"}, {-1e300, L"-2147483648"}};
    for (const auto& c : cases) {
        const CardInfo card = CardInfo::CardFromJson(Card(json::Number(c.type)));
        EXPECT_EQ(card.name, L"A");
        EXPECT_EQ(card.pyt, L"B");
        EXPECT_EQ(card.tel, L"123");
        EXPECT_EQ(card.type, c.text) << c.type;
    }
}

TEST(CardInfo, ReadFailuresNameTheKey)
{
    json::Object noTel = Card(json::Number(1));
    noTel.Erase(noTel.Find("tel"));
    EXPECT_EQ(FailureOf([&] { CardInfo::CardFromJson(noTel); }), "Object member not found: tel");

    json::Object telAsNumber = Card(json::Number(1));
    telAsNumber["tel"] = json::Number(5);
    EXPECT_EQ(FailureOf([&] { CardInfo::CardFromJson(telAsNumber); }), "Bad cast");
    // The reader takes only a number for the type, so the text "3" is rejected too.
    EXPECT_EQ(FailureOf([&] { CardInfo::CardFromJson(Card(json::String("3"))); }), "Bad cast");
}

TEST(CardInfo, WritesAnsiBytesAndANumericGroup)
{
    CardInfo card;
    card.name = L"张";
    // When the type is written, only its leading digits count: "12abc" gives 12, while "" and "x1"
    // give 0.
    card.type = L"12abc";
    json::Object written = card.CardToJson();
    // Card names go out as ANSI code-page bytes, not UTF-8.
    EXPECT_EQ(written["name"].As<json::String>().Value(), "\xD5\xC5");
    EXPECT_EQ(written["type"].As<json::Number>().Value(), 12);
    for (const wchar_t* group : {L"", L"x1"}) {
        card.type = group;
        written = card.CardToJson();
        EXPECT_EQ(written["type"].As<json::Number>().Value(), 0);
    }
    // Back through the reader side.
    card.type = L"7";
    // Reading the written card back must restore the wide name, so writer and reader use the same
    // code page.
    const CardInfo back = CardInfo::CardFromJson(card.CardToJson());
    EXPECT_EQ(back.name, L"张");
    EXPECT_EQ(back.type, L"7");
}

TEST(ContactInfo, RoundTripInUtf8WithANumericCardType)
{
    ContactInfo contact;
    contact.name = L"张";
    contact.cardtype = L"2";
    contact.memo = L"备注";
    contact.email = L"a@b";
    const json::Object written = contact.ToJson();
    // Fifteen members in a fixed order, with name and cardtype first and memo last.
    ASSERT_EQ(written.Size(), 15u);
    EXPECT_EQ(written.Begin()->name, "name");
    EXPECT_EQ((written.Begin() + 1)->name, "cardtype");
    EXPECT_EQ((written.End() - 1)->name, "memo");
    // Unlike cards, contact names are written as UTF-8.
    EXPECT_EQ(written["name"].As<json::String>().Value(), "\xE5\xBC\xA0");
    EXPECT_EQ(written["cardtype"].As<json::Number>().Value(), 2);

    json::Object changed = written;
    changed["cardtype"] = json::Number(-1.5);
    const ContactInfo back = ContactInfo::FromJson(changed);
    EXPECT_EQ(back.name, L"张");
    EXPECT_EQ(back.cardtype, L"-1");
    EXPECT_EQ(back.memo, L"备注");
    EXPECT_EQ(back.email, L"a@b");

    // Every key is required, postcode as much as name.
    changed.Erase(changed.Find("postcode"));
    EXPECT_EQ(FailureOf([&] { ContactInfo::FromJson(changed); }), "Object member not found: postcode");
    changed = written;
    changed["cardtype"] = json::String("2");
    EXPECT_EQ(FailureOf([&] { ContactInfo::FromJson(changed); }), "Bad cast");
}

TEST(InnerContactInfo, RoundTripWithDutyLast)
{
    const InnerContactInfo entry = SampleEntry();
    const json::Object written = entry.ToJson();
    std::vector<std::string> keys;
    for (const auto& member : written)
        keys.push_back(member.name);
    // duty is written last, although it is assigned before the three department fields.
    EXPECT_EQ(keys,
              (std::vector<std::string>{"name", "mobilestelephone", "mobilestelephone2", "workstelephone",
                                        "workstelephone2", "department1", "department2", "department3", "duty"}));
    EXPECT_EQ(written["name"].As<json::String>().Value(), "\xE5\xBC\xA0");
    EXPECT_TRUE(SameEntry(InnerContactInfo::FromJson(written), entry));

    // Keys in another order, and extra keys, read the same.
    json::Object reordered;
    // End is one past the last member, so the iterator is decremented before use; the copy ends up
    // holding the members in reverse order.
    for (auto member = written.End(); member != written.Begin();) {
        --member;
        reordered.Insert(*member);
    }
    reordered["extra"] = json::Number(1);
    EXPECT_TRUE(SameEntry(InnerContactInfo::FromJson(reordered), entry));
}

TEST(InnerContactInfo, ReadFailuresNameTheKey)
{
    json::Object written = SampleEntry().ToJson();
    json::Object noDepartment = written;
    noDepartment.Erase(noDepartment.Find("department3"));
    EXPECT_EQ(FailureOf([&] { InnerContactInfo::FromJson(noDepartment); }), "Object member not found: department3");
    // Every field must be a string, so a number under duty is a bad cast.
    written["duty"] = json::Number(1);
    EXPECT_EQ(FailureOf([&] { InnerContactInfo::FromJson(written); }), "Bad cast");
}
