/*
 * Google Test cases for the json element types. Object keeps insertion order, and a repeated name
 * replaces the value in its first place. Const lookup of a missing name throws, while non-const
 * lookup inserts Null. Casting an UnknownElement to a type it does not hold throws "Bad cast".
 * Copies are independent, and Array indexing is bounds-checked. Names and FailureText turn member
 * order and exception messages into plain values to compare.
 */
#include "json/Elements.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Names(const json::Object& object)
{
    std::vector<std::string> names;
    for (const auto& member : object)
        names.push_back(member.name);
    return names;
}

// Only json::Exception is caught; any other exception escapes and fails the test.
template <class Call>
std::string FailureText(Call&& call)
{
    try {
        call();
    } catch (const json::Exception& error) {
        return error.what();
    }
    return "no exception";
}

TEST(JsonObject, KeepsMembersInInsertionOrder)
{
    json::Object object;
    object["zeta"] = json::Number(1);
    object["alpha"] = json::String("a");
    object["mid"] = json::Boolean(true);
    object["zeta"] = json::Number(2); // assigning an existing member keeps its place
    // Insert with an existing name keeps "alpha" in second place and replaces its value with Null,
    // as the checks below show.
    object.Insert({"alpha", json::Null()});
    object.Insert({"last", json::Array()});

    EXPECT_EQ(Names(object), (std::vector<std::string>{"zeta", "alpha", "mid", "last"}));
    // A const view is used so that lookups cannot insert members.
    const json::Object& view = object;
    EXPECT_EQ(json::Number(view["zeta"]).Value(), 2.0);
    EXPECT_TRUE(view["alpha"].Is<json::Null>());

    // After Erase, the later members close up in order.
    object.Erase(object.Find("alpha"));
    EXPECT_EQ(Names(object), (std::vector<std::string>{"zeta", "mid", "last"}));
    EXPECT_EQ(object.Find("alpha"), object.End());
    EXPECT_EQ(object.Size(), 3u);
}

TEST(JsonObject, LaterDuplicateInConstructorReplacesValueInFirstPlace)
{
    // The third entry replaces the value of the first "a" but not its place.
    const json::Object object{{"a", json::Number(1)}, {"b", json::Number(2)}, {"a", json::Number(3)}};
    EXPECT_EQ(Names(object), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(json::Number(object["a"]).Value(), 3.0);

    // Many members, where names are looked up by hash: the same rule.
    std::vector<json::Object::Member> members;
    for (int i = 0; i < 40; ++i)
        members.push_back({"m" + std::to_string(i), json::Number(i)});
    // The duplicate must land on the existing seventh member, not add a forty-first.
    members.push_back({"m7", json::Number(-1)});
    const json::Object many(members);
    EXPECT_EQ(many.Size(), 40u);
    EXPECT_EQ(Names(many)[7], "m7");
    EXPECT_EQ(json::Number(many["m7"]).Value(), -1.0);
}

TEST(JsonObject, ConstLookupOfMissingMemberThrowsWithItsName)
{
    json::Object object;
    object["name"] = json::String("A");
    const json::Object& view = object;

    EXPECT_EQ(FailureText([&] { (void)view["tel"]; }), "Object member not found: tel");
    // view["name"] holds a String, so indexing it by name fails as a cast, not as a missing
    // member.
    EXPECT_EQ(FailureText([&] { (void)view["name"]["inner"]; }), "Bad cast");
    EXPECT_EQ(object.Size(), 1u); // the failed lookup added nothing
}

TEST(JsonObject, NonConstLookupOfMissingMemberInsertsNull)
{
    json::Object object;
    // Non-const operator[] inserts Null under the new name and returns a reference to it.
    json::UnknownElement& added = object["new"];
    EXPECT_TRUE(added.Is<json::Null>());
    EXPECT_EQ(object.Size(), 1u);
    EXPECT_FALSE(object.Empty());
}

TEST(JsonUnknownElement, CastToAnotherTypeThrowsBadCast)
{
    const std::vector<json::UnknownElement> values{json::Object(),    json::Array(),       json::Number(3),
                                                   json::String("x"), json::Boolean(true), json::Null()};
    // For each held type, exactly one of the six const casts succeeds: the one at index `held`.
    // Example: held = 2, a Number, gives "no exception" only for the Number cast.
    for (std::size_t held = 0; held < values.size(); ++held) {
        const json::UnknownElement& value = values[held];
        json::UnknownElement copy = value;
        const auto expected = [&](std::size_t index) { return index == held ? "no exception" : "Bad cast"; };
        EXPECT_EQ(FailureText([&] { (void)static_cast<const json::Object&>(value); }), expected(0)) << held;
        EXPECT_EQ(FailureText([&] { (void)static_cast<const json::Array&>(value); }), expected(1)) << held;
        EXPECT_EQ(FailureText([&] { (void)static_cast<const json::Number&>(value); }), expected(2)) << held;
        EXPECT_EQ(FailureText([&] { (void)static_cast<const json::String&>(value); }), expected(3)) << held;
        EXPECT_EQ(FailureText([&] { (void)static_cast<const json::Boolean&>(value); }), expected(4)) << held;
        EXPECT_EQ(FailureText([&] { (void)static_cast<const json::Null&>(value); }), expected(5)) << held;
        // Non-const casts never convert either, so a Null member cannot silently read as 0.
        EXPECT_EQ(FailureText([&] { (void)static_cast<json::Number&>(copy); }), expected(2)) << held;
        // The failed non-const cast left the copy unchanged.
        EXPECT_EQ(copy, value);
    }
}

TEST(JsonUnknownElement, ReadsThroughImplicitConversions)
{
    json::Object data;
    data["count"] = json::Number(7);
    json::Object reply;
    reply["session"] = json::Number(500001.7);
    reply["return_message"] = json::String("ok");
    reply["IsRc"] = json::Boolean(true);
    reply["data"] = data;

    const json::Object& view = reply;
    // These conversions read through the const view, so every name must exist.
    json::Number session = view["session"];
    json::String message = view["return_message"];
    json::Boolean flag = view["IsRc"];
    const json::Object& inner = view["data"];
    json::Number count = view["data"]["count"];

    // The cast to int truncates 500001.7 to 500001.
    EXPECT_EQ(static_cast<int>(session.Value()), 500001);
    EXPECT_EQ(message.Value(), "ok");
    EXPECT_TRUE(flag.Value());
    EXPECT_EQ(inner.Size(), 1u);
    EXPECT_EQ(count.Value(), 7.0);
}

TEST(JsonValues, CopyByValue)
{
    json::Array children;
    children.push_back(json::String("first"));
    json::Object original;
    original["children"] = children;

    // A copy shares nothing with the original, so every change below leaves `original` as it was.
    json::Object copy = original;
    json::Array& copied = copy["children"];
    // Insert without a position appends.
    copied.Insert(json::String("second"));
    json::String& first = copied[0];
    first.Value() = "changed";

    // The cast to const keeps this lookup from inserting into `original`.
    const json::Array& kept = static_cast<const json::Object&>(original)["children"];
    ASSERT_EQ(kept.Size(), 1u);
    EXPECT_EQ(json::String(kept[0]).Value(), "first");
    EXPECT_EQ(copied.Size(), 2u);
    EXPECT_NE(copy, original);
}

TEST(JsonArray, InsertEraseAndBounds)
{
    json::Array array;
    array.Insert(json::Number(1));
    array.push_back(json::Number(3));
    // Insert places the value before the given iterator, giving 1, 2, 3.
    array.Insert(json::Number(2), array.Begin() + 1);
    ASSERT_EQ(array.Size(), 3u);
    for (std::size_t i = 0; i < array.Size(); ++i)
        EXPECT_EQ(json::Number(array[i]).Value(), static_cast<double>(i + 1));

    array.Erase(array.Begin());
    EXPECT_EQ(json::Number(array[0]).Value(), 2.0);

    const json::Array& view = array;
    // Both const and non-const indexing throw with the index in the message. Neither grows the
    // array, which stays at 2.
    EXPECT_EQ(FailureText([&] { (void)view[2]; }), "Array index out of range: 2");
    EXPECT_EQ(FailureText([&] { (void)array[5]; }), "Array index out of range: 5");
    EXPECT_EQ(array.Size(), 2u);
}

} // namespace
