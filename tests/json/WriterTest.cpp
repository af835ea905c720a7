/*
 * Checks the exact text json::Writer produces for objects, arrays and scalars. Members print in
 * the order they were assigned, one per line after tabs, as name, space, colon, space, value.
 * Empty containers print as {} or [], numbers as a stream prints them at precision 20, and only
 * quotes, backslashes and control bytes are escaped. Each test builds elements, writes them
 * through Text or Writer::WriteNested and compares whole strings, so any change to spacing, order
 * or escaping fails here.
 */
#include "json/Writer.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <iomanip>
#include <limits>
#include <sstream>
#include <string>

namespace {

// Writes one element to a fresh stream, so each expectation sees the writer's whole output and
// nothing else.
template <class T>
std::string Text(const T& value)
{
    std::ostringstream out;
    json::Writer::Write(value, out);
    return out.str();
}

TEST(JsonWriter, GetCountRequestText)
{
    json::Object request;
    request["method"] = json::String("getcount");
    request["session"] = json::Number(500001);
    request["id"] = json::Number(0);
    request["type"] = json::String("50");

    // Members keep assignment order rather than being sorted. Every line but the last ends in a
    // comma, and no line end follows the closing brace.
    EXPECT_EQ(Text(request),
              "{\n"
              "\t\"method\" : \"getcount\",\n"
              "\t\"session\" : 500001,\n"
              "\t\"id\" : 0,\n"
              "\t\"type\" : \"50\"\n"
              "}");
}

TEST(JsonWriter, QueryRequestTextWithNestedObject)
{
    json::Object data;
    data["begin"] = json::Number(0);
    data["count"] = json::Number(30);
    data["calltype"] = json::Number(0);
    json::Object request;
    request["method"] = json::String("query.children");
    request["type"] = json::String("40");
    request["session"] = json::Number(500002);
    request["id"] = json::Number(0);
    // The nested object's members gain a second tab, and its closing brace sits at the parent's
    // one-tab indent.
    request["data"] = data;

    EXPECT_EQ(Text(request),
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
}

TEST(JsonWriter, EmptyContainersAndArraysOfObjects)
{
    // An empty container is just its two brackets, with no line break, both at the top level and
    // as a member value.
    EXPECT_EQ(Text(json::Object()), "{}");
    EXPECT_EQ(Text(json::Array()), "[]");

    json::Object data;
    data["count"] = json::Number(0);
    data["isreset"] = json::Number(1);
    data["children"] = json::Array();
    data["extra"] = json::Object();
    EXPECT_EQ(Text(data), "{\n\t\"count\" : 0,\n\t\"isreset\" : 1,\n\t\"children\" : [],\n\t\"extra\" : {}\n}");

    json::Object record;
    record["name"] = json::String("A");
    record["IsRc"] = json::Boolean(true);
    record["rcPath"] = json::Null();
    json::Array index;
    index.push_back(record);
    // An array inside an array opens on its own indented line, and its elements get one more tab,
    // as an object's members do.
    index.push_back(json::Array(std::vector<json::UnknownElement>{json::Boolean(false)}));
    EXPECT_EQ(Text(index),
              "[\n"
              "\t{\n"
              "\t\t\"name\" : \"A\",\n"
              "\t\t\"IsRc\" : true,\n"
              "\t\t\"rcPath\" : null\n"
              "\t},\n"
              "\t[\n"
              "\t\tfalse\n"
              "\t]\n"
              "]");
}

TEST(JsonWriter, TopLevelScalars)
{
    // A top-level scalar is written bare, with no indent or line end, and a default UnknownElement
    // writes as null.
    EXPECT_EQ(Text(json::UnknownElement(json::String("x"))), "\"x\"");
    EXPECT_EQ(Text(json::UnknownElement(json::Number(-2.5))), "-2.5");
    EXPECT_EQ(Text(json::UnknownElement()), "null");
}

TEST(JsonWriter, NumbersPrintAsAStreamAtPrecisionTwenty)
{
    const double values[] = {0.0,
                             -0.0,
                             1.0,
                             500001.0,
                             -1.5,
                             0.1,
                             1.0 / 3.0,
                             1e15,
                             1e20,
                             1e21,
                             123456789012345678901.0,
                             1e-7,
                             2.5e-5,
                             DBL_MAX,
                             DBL_MIN,
                             std::numeric_limits<double>::denorm_min(),
                             4294967296.0};
    // The expected text comes from a standard stream at precision 20, so the writer's form for
    // signed zero, exponents, denormals and large integers is whatever the stream gives.
    for (const double value : values) {
        std::ostringstream stream;
        stream << std::setprecision(20) << value;
        EXPECT_EQ(Text(json::UnknownElement(json::Number(value))), stream.str());
    }
    // The forms the telephone sees most.
    EXPECT_EQ(Text(json::UnknownElement(json::Number(500001))), "500001");
    EXPECT_EQ(Text(json::UnknownElement(json::Number(0.1))), "0.10000000000000000555");
    EXPECT_EQ(Text(json::UnknownElement(json::Number(1e21))), "1e+21");
}

TEST(JsonWriter, NonFiniteNumberThrowsAndWritesNothing)
{
    // NaN and both infinities throw. The empty stream shows that no partial text is left behind,
    // not even the valid member written before the bad one.
    for (const double value : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity()}) {
        json::Object object;
        object["ok"] = json::String("x");
        object["bad"] = json::Number(value);
        std::ostringstream out;
        EXPECT_THROW(json::Writer::Write(object, out), json::Exception);
        EXPECT_EQ(out.str(), "");
    }
}

TEST(JsonWriter, EscapesInStringsAndNames)
{
    json::Object object;
    object["text"] = json::String("q\"b\\s\b f\f n\n r\r t\t/ \x01\x1f\x7f end");
    // Member names go through the same escaping as string values.
    object["a\"b\\c\n"] = json::Number(1);
    EXPECT_EQ(Text(object),
              "{\n"
              "\t\"text\" : \"q\\\"b\\\\s\\b f\\f n\\n r\\r t\\t/ \\u0001\\u001f\x7f end\",\n"
              "\t\"a\\\"b\\\\c\\n\" : 1\n"
              "}");
}

TEST(JsonWriter, RawBytesPassUnchanged)
{
    json::Object object;
    object["gbk"] = json::String("\xD5\xC5"); // 张 in code page 936
    // A backslash byte is escaped even right after a lead byte, so escaping works byte by byte and
    // ignores multibyte sequences.
    object["trail"] = json::String("\xD5\x5C\xD5\xC5"); // 誠张: the first trail byte is a backslash
    object["utf8"] = json::String("\xE5\xBC\xA0"); // 张 in UTF-8
    object["invalid"] = json::String("\xFF\xFE\x80");
    object["\xD5\xC5"] = json::Boolean(false);
    EXPECT_EQ(Text(object),
              "{\n"
              "\t\"gbk\" : \"\xD5\xC5\",\n"
              "\t\"trail\" : \"\xD5\\\\\xD5\xC5\",\n"
              "\t\"utf8\" : \"\xE5\xBC\xA0\",\n"
              "\t\"invalid\" : \"\xFF\xFE\x80\",\n"
              "\t\"\xD5\xC5\" : false\n"
              "}");
}

// An element written on its own at a nesting level is exactly its text inside the array.
TEST(JsonWriter, NestedElementIsItsTextInsideContainers)
{
    const json::UnknownElement record =
        json::Object{{"name", json::String("A")}, {"list", json::Array({json::Number(1), json::Object{}})}};
    const json::Array array({record, json::Number(2)});
    std::ostringstream nested;
    nested << "[\n\t";
    // At level 1 there is no leading indent, but inner lines and the closing bracket are one tab
    // deeper. The caller supplies the first tab and the separators, exactly as the writer's own
    // array does.
    json::Writer::WriteNested(record, 1, nested);
    nested << ",\n\t";
    json::Writer::WriteNested(json::Number(2), 1, nested);
    nested << "\n]";
    EXPECT_EQ(nested.str(), Text(array));
    std::ostringstream top;
    // Level 0 gives the same text as a plain top-level Write.
    json::Writer::WriteNested(record, 0, top);
    EXPECT_EQ(top.str(), Text(record));
}

} // namespace
