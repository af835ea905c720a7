/*
 * Google Test cases for json::Reader. They cover reading from streams, strings and unterminated
 * views, member order and duplicate names, and byte-exact round trips through json::Writer. They
 * also cover unvalidated string bytes, escapes, numbers at the edges of double, the nesting limit,
 * and refusal of malformed text without touching the target. Finally they cover a target/text type
 * mismatch as "Bad cast" and ReadElements handing over array elements one by one. Text, Parse,
 * ParseNumber and ParseString are shorthands shared by the tests.
 */
#include "json/Reader.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "json/Writer.h"

namespace {

template <class T>
std::string Text(const T& value)
{
    std::ostringstream out;
    json::Writer::Write(value, out);
    return out.str();
}

// An UnknownElement target accepts text of any type.
json::UnknownElement Parse(std::string_view text)
{
    json::UnknownElement element;
    json::Reader::Read(element, text);
    return element;
}

// If the text holds another type, the conversion to Number fails like the casts in the element
// tests.
double ParseNumber(const std::string& text)
{
    return json::Number(Parse(text)).Value();
}

std::string ParseString(const std::string& text)
{
    return json::String(Parse(text)).Value();
}

TEST(JsonReader, ReadsReplyFromStream)
{
    std::istringstream in("{\"session\" : 500001, \"return_code\" : 0, \"data\" : {\"count\" : 12,"
                          " \"children\" : [{\"name\" : \"A\", \"IsRc\" : true}, null]}}");
    json::Object reply;
    json::Reader::Read(reply, in);

    const json::Object& view = reply;
    EXPECT_EQ(json::Number(view["session"]).Value(), 500001.0);
    EXPECT_EQ(json::Number(view["data"]["count"]).Value(), 12.0);
    const json::Array& children = view["data"]["children"];
    ASSERT_EQ(children.Size(), 2u);
    EXPECT_EQ(json::String(children[0]["name"]).Value(), "A");
    EXPECT_TRUE(json::Boolean(children[0]["IsRc"]).Value());
    EXPECT_TRUE(children[1].Is<json::Null>());
}

TEST(JsonReader, KeepsTextOrderAndResolvesDuplicateNames)
{
    json::Object object;
    // The second "a" takes the first one's place and its value 4 wins.
    json::Reader::Read(object, "{\"z\" : 1, \"a\" : 2, \"m\" : 3, \"a\" : 4}");
    std::vector<std::string> names;
    for (auto member = object.Begin(); member != object.End(); ++member)
        names.push_back(member->name);
    EXPECT_EQ(names, (std::vector<std::string>{"z", "a", "m"}));
    EXPECT_EQ(json::Number(std::as_const(object)["a"]).Value(), 4.0);
}

TEST(JsonReader, RoundTripIsByteIdentical)
{
    json::Object record;
    // The explicit length 11 keeps the embedded NUL and the three bytes after it.
    record["name"] = json::String(std::string("\xD5\x5C\"\\\t\n\x01\0end", 11));
    record["duration"] = json::Number(0.1);
    record["type"] = json::Number(-3);
    record["IsRc"] = json::Boolean(false);
    record["nothing"] = json::Null();
    // Nests objects inside arrays inside objects, including a copy of `record` itself.
    record["children"] = json::Array(std::vector<json::UnknownElement>{json::Object(), json::Array(), record});
    json::Array index;
    index.push_back(record);
    // The smallest subnormal checks that the writer prints enough digits to read back the exact
    // double.
    index.push_back(json::Number(std::numeric_limits<double>::denorm_min()));

    const std::string first = Text(index);
    json::Array back;
    json::Reader::Read(back, first);
    EXPECT_EQ(back, index);
    // A second write of what was read must give the same bytes, not just an equal value.
    EXPECT_EQ(Text(back), first);
}

TEST(JsonReader, StringBytesAreNeverValidated)
{
    // GBK, including a trail byte 0x5C that the writer escapes, and bytes that are not UTF-8.
    const std::vector<std::string> values{"\xD5\xC5", "\xD5\x5C\xD5\xC5", "\xE5\xBC\xA0", "\xFF\xFE\x80\xC0"};
    for (const std::string& value : values) {
        json::Object object;
        object[value] = json::String(value);
        json::Object back;
        std::istringstream in(Text(object)); // 0xFF must not read as the end of the stream
        json::Reader::Read(back, in);
        ASSERT_EQ(back.Size(), 1u);
        // The name and the value both come back with their bytes unchanged.
        EXPECT_EQ(back.Begin()->name, value);
        EXPECT_EQ(json::String(back.Begin()->element).Value(), value);
    }
    // Unescaped GBK as another sender may write it.
    EXPECT_EQ(ParseString("\"\xD5\xC5\xB2\xE2\""), "\xD5\xC5\xB2\xE2");
}

TEST(JsonReader, Escapes)
{
    EXPECT_EQ(ParseString(R"("\"\\\/\b\f\n\r\t")"), "\"\\/\b\f\n\r\t");
    EXPECT_EQ(ParseString(R"("\u5f20")"), "\xE5\xBC\xA0");
    // A surrogate pair becomes one four-byte UTF-8 sequence, not two three-byte ones.
    EXPECT_EQ(ParseString(R"("\ud83d\ude00")"), "\xF0\x9F\x98\x80");
    EXPECT_EQ(ParseString(R"("a\u0000b")"), std::string("a\0b", 3));
    // A lone low surrogate is encoded as it stands, as RapidJSON does; a lone high one fails.
    EXPECT_EQ(ParseString(R"("\udc00")"), "\xED\xB0\x80");
}

TEST(JsonReader, Numbers)
{
    EXPECT_EQ(ParseNumber("500001"), 500001.0);
    EXPECT_EQ(ParseNumber("500001.7"), 500001.7);
    EXPECT_EQ(ParseNumber("-1.5"), -1.5);
    // Digits beyond double precision round to the nearest double.
    EXPECT_EQ(ParseNumber("0.10000000000000000555"), 0.1);
    EXPECT_EQ(ParseNumber("1.7976931348623157e308"), DBL_MAX);
    EXPECT_EQ(ParseNumber("4.9406564584124654e-324"), std::numeric_limits<double>::denorm_min());
    // This is 2^64, past any 64-bit integer, yet it still reads as a double; the negative one
    // below rounds to -2^63.
    EXPECT_EQ(ParseNumber("18446744073709551616"), 18446744073709551616.0);
    EXPECT_EQ(ParseNumber("-9223372036854775809"), -9223372036854775808.0);
    EXPECT_TRUE(std::signbit(ParseNumber("-0")));
}

TEST(JsonReader, HugeAndTinyNumbers)
{
    const std::string zeros(100000, '0');
    // Too small for a double: zero, with its sign.
    EXPECT_EQ(ParseNumber("1e-400"), 0.0);
    EXPECT_EQ(ParseNumber("0." + zeros + "1"), 0.0);
    // The 13 fractional places push the exponent to -2147483652, below the 32-bit int minimum, so
    // the exponent arithmetic must not overflow.
    EXPECT_EQ(ParseNumber("0.0000000000001e-2147483639"), 0.0);
    EXPECT_EQ(ParseNumber("1e-99999999999999999999"), 0.0);
    EXPECT_TRUE(std::signbit(ParseNumber("-1e-400")));
    // Precision beyond a double is dropped, not an error.
    EXPECT_EQ(ParseNumber("1." + zeros + "1"), 1.0);
    // The digit 1 sits at 10^-100001; times 10^100010 that gives 10^9.
    EXPECT_EQ(ParseNumber("0." + zeros + "1e100010"), 1e9);

    // Too large for a double: an error.
    for (const std::string& text :
         {std::string("1e400"), std::string("-1e400"), std::string("1.8e308"), std::string("9.99e308"), "1" + zeros,
          "[1" + zeros + "]", std::string("1e99999999999999999999")}) {
        json::UnknownElement element = json::String("kept");
        EXPECT_THROW(json::Reader::Read(element, text), json::Exception) << text.substr(0, 20);
        // A failed read leaves the target holding what it held before.
        EXPECT_EQ(element, json::UnknownElement(json::String("kept")));
    }
}

TEST(JsonReader, DeepNestingIsRefusedWithoutCrashing)
{
    const std::size_t depth = 100000;
    for (const auto& [open, close] : {std::pair{'[', ']'}, std::pair{'{', '}'}}) {
        std::string text;
        for (std::size_t i = 0; i < depth; ++i)
            text += open == '{' ? std::string("{\"a\":") : std::string(1, open);
        text += "0";
        text += std::string(depth, close);
        json::UnknownElement element;
        EXPECT_THROW(json::Reader::Read(element, text), json::Exception);
        // Unclosed as well.
        EXPECT_THROW(json::Reader::Read(element, text.substr(0, text.size() / 2)), json::Exception);
    }
}

TEST(JsonReader, NestingUpToTheLimitIsRead)
{
    // Exactly MaxDepth nested arrays are read; one more level is refused.
    const std::string limit = std::string(json::Reader::MaxDepth, '[') + std::string(json::Reader::MaxDepth, ']');
    EXPECT_NO_THROW(Parse(limit));
    const std::string beyond = "[" + limit + "]";
    EXPECT_THROW(Parse(beyond), json::Exception);
}

TEST(JsonReader, UnparseableTextThrowsAndLeavesTargetUnchanged)
{
    // Includes empty text, trailing commas, two top-level values, a leading zero, comments, a raw
    // tab inside a string, an unknown escape, a lone high surrogate, and text after an embedded
    // NUL.
    const std::vector<std::string> texts{"",
                                         "   ",
                                         "{",
                                         "}",
                                         "{\"a\" : }",
                                         "{\"a\" 1}",
                                         "{a : 1}",
                                         "[1,]",
                                         "{\"a\":1,}",
                                         "{} {}",
                                         "[] x",
                                         "nul",
                                         "'x'",
                                         "\"open",
                                         "NaN",
                                         "Infinity",
                                         "-",
                                         "01",
                                         "1.",
                                         ".5",
                                         "1e",
                                         "/* c */ {}",
                                         "\"a\tb\"",
                                         "\"\\x\"",
                                         "\"\\ud800\"",
                                         std::string("{}\0{}", 5),
                                         std::string("[\0]", 3)};
    for (const std::string& text : texts) {
        json::Object object;
        object["kept"] = json::Boolean(true);
        const json::Object before = object;
        std::istringstream in(text);
        EXPECT_THROW(json::Reader::Read(object, in), json::Exception) << text;
        EXPECT_EQ(object, before) << text;
    }
}

TEST(JsonReader, TextOfAnotherTypeThanTheTargetIsBadCast)
{
    json::Object object;
    object["kept"] = json::Null();
    try {
        // Array text read into an Object target fails with "Bad cast", and the member already
        // there survives.
        json::Reader::Read(object, "[1, 2]");
        FAIL() << "no exception";
    } catch (const json::Exception& error) {
        EXPECT_STREQ(error.what(), "Bad cast");
    }
    EXPECT_EQ(object.Size(), 1u);

    json::Array array;
    // Whitespace around the value is accepted.
    json::Reader::Read(array, " [1, 2] \n");
    EXPECT_EQ(array.Size(), 2u);
    json::String string;
    json::Reader::Read(string, "\"s\"");
    EXPECT_EQ(string.Value(), "s");
}

// A text of any length is read where it stands: it needs no NUL byte after it.
TEST(JsonReader, ReadsAViewWithoutATerminatingNul)
{
    const std::string text = "[1, \"two\"]{\"ignored\" : true}";
    json::Array array;
    // The first 10 characters are exactly the array. The object after it lies outside the view and
    // is never seen.
    json::Reader::Read(array, std::string_view(text).substr(0, 10));
    EXPECT_EQ(array, json::Array({json::Number(1), json::String("two")}));
}

std::vector<json::UnknownElement> Elements(std::string_view text)
{
    std::vector<json::UnknownElement> elements;
    json::Reader::ReadElements(text,
                               [&elements](json::UnknownElement element) { elements.push_back(std::move(element)); });
    return elements;
}

TEST(JsonReader, ReadElementsHandsOverEachElementOfAnArray)
{
    for (const std::string text : {"[1, {\"a\" : [2, {\"b\" : null}]}, \"s\", [], [[3]], true]", " [ ] ", "[{}]"}) {
        json::Array whole;
        json::Reader::Read(whole, text);
        EXPECT_EQ(json::Array(Elements(text)), whole) << text;
    }
}

TEST(JsonReader, ReadElementsRefusesWhatIsNoArrayAndStopsAtAFault)
{
    // Each of these is refused with "Bad cast", including the truncated "{", so the type is
    // refused from the first character before any syntax fault.
    for (const char* text : {"{\"a\" : [1]}", "1", "\"s\"", "null", "{"}) {
        std::vector<json::UnknownElement> elements;
        try {
            elements = Elements(text);
            ADD_FAILURE() << "no exception: " << text;
        } catch (const json::Exception& error) {
            EXPECT_STREQ(error.what(), "Bad cast") << text;
        }
        EXPECT_TRUE(elements.empty()) << text;
    }

    // What came before the fault has been handed over; the fault is the reader's usual one.
    std::vector<json::UnknownElement> elements;
    EXPECT_THROW(json::Reader::ReadElements(
                     "[1, [2], x]", [&](json::UnknownElement element) { elements.push_back(std::move(element)); }),
                 json::Exception);
    // 1 and [2] were handed over before x failed.
    EXPECT_EQ(elements.size(), 2u);
    // The outer bracket plus MaxDepth inner ones gives MaxDepth + 1 levels, one past the limit.
    const std::string deep =
        "[" + std::string(json::Reader::MaxDepth, '[') + std::string(json::Reader::MaxDepth + 1, ']');
    EXPECT_THROW(Elements(deep), json::Exception);
    // The NUL byte after the array counts as text after the value and is refused.
    EXPECT_THROW(Elements(std::string("[1]\0", 4)), json::Exception);
}

} // namespace
