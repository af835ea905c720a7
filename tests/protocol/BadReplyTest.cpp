/*
 * Runs a contact-card count request against a scripted telephone that answers with broken JSON,
 * broken framing, huge or deep values, and random bytes. Each case checks that the exchange still
 * ends in one of two ways: the error object, or a parsed reply whose session matches the request.
 * Each `BadReply` builds its records from the request's session number through a plain function
 * pointer, so captureless lambdas fill a static table. The parameterised test runs every table
 * entry, and the last test runs twelve seeded random records.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <random>
#include <string>

#include "harness/PhoneScript.h"
#include "protocol/ProtocolConstants.h"
#include "protocol/Requests.h"
#include "tests/protocol/ExchangeFixture.h"

// Whatever the telephone sends back, the exchange ends with the parsed reply or the error object.
namespace {

// What a case must end in: the error object, or a reply parsed with the request's own session.
enum class Outcome { Error, Parsed };

struct BadReply {
    // Used both by `PrintTo` and, once sanitised, as the generated test name.
    const char* name;
    // The records the telephone sends for a request with this session number.
    std::vector<std::string> (*frames)(long long session);
    Outcome outcome;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const BadReply& c, std::ostream* out)
{
    *out << c.name;
}

// Puts the session first, so `rest` must start with a comma when it adds members; session 7 with
// ", \"n\" : 1e999" gives {"session" : 7, "n" : 1e999}.
std::string WithSession(long long session, const std::string& rest)
{
    return "{\"session\" : " + std::to_string(session) + rest + "}";
}

std::string Nested(int depth)
{
    // Nested(3) is "[[[]]]"; 100 levels must parse, while 100000 must end in the error object.
    return std::string(depth, '[') + std::string(depth, ']');
}

// Every byte from 0x20 up as it stands, the rest escaped.
std::string AnyBytesString()
{
    std::string text;
    for (int byte = 0; byte < 256; ++byte) {
        char escaped[8];
        if (byte < 0x20) {
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            text += escaped;
        } else if (byte == '"' || byte == '\\') {
            text += '\\';
            text += static_cast<char>(byte);
        } else {
            text += static_cast<char>(byte);
        }
    }
    return "\"" + text + "\"";
}

std::string CorruptCrc(std::string frame)
{
    // Flips bits in the second-to-last byte of an otherwise good frame; the case still expects the
    // reply parsed.
    frame[frame.size() - 2] ^= 0x5A;
    return frame;
}

// The heads written by hand show the layout the tests rely on: 'B', four length characters, 'E',
// then five more before the JSON.
const BadReply Cases[] = {
    {"not JSON", [](long long) { return Frames("hello, world"); }, Outcome::Error},
    {"an array", [](long long) { return Frames("[1, 2, 3]"); }, Outcome::Error},
    {"truncated object", [](long long s) { return Frames(WithSession(s, ", \"data\" : {").substr(0, 30)); },
     Outcome::Error},
    {"trailing text", [](long long s) { return Frames(WithSession(s, "") + " tail"); }, Outcome::Error},
    {"nesting beyond any sense", [](long long s) { return Frames(WithSession(s, ", \"a\" : " + Nested(100000))); },
     Outcome::Error},
    {"moderate nesting", [](long long s) { return Frames(WithSession(s, ", \"a\" : " + Nested(100))); },
     Outcome::Parsed},
    {"number beyond a double", [](long long s) { return Frames(WithSession(s, ", \"n\" : 1e999")); }, Outcome::Error},
    {"largest double", [](long long s) { return Frames(WithSession(s, ", \"n\" : -1.7976931348623157e308")); },
     Outcome::Parsed},
    {"string of any bytes", [](long long s) { return Frames(WithSession(s, ", \"s\" : " + AnyBytesString())); },
     Outcome::Parsed},
    {"raw control byte in a string", [](long long s) { return Frames(WithSession(s, ", \"s\" : \"a\x01z\"")); },
     Outcome::Error},
    {"wrong CRC", [](long long s) { return std::vector<std::string>{CorruptCrc(Frame(WithSession(s, "")))}; },
     Outcome::Parsed},
    {"no frame at all", [](long long) { return std::vector<std::string>{"XB0001E00000{"}; }, Outcome::Error},
    {"zero-length record", [](long long) { return std::vector<std::string>{""}; }, Outcome::Error},
    {"head only", [](long long) { return std::vector<std::string>{"B0005E0000"}; }, Outcome::Error},
    {"length announces more than came",
     [](long long s) { return std::vector<std::string>{"B9999E00000" + WithSession(s, "")}; }, Outcome::Parsed},
    {"negative length", [](long long s) { return std::vector<std::string>{"B-001E00000" + WithSession(s, "")}; },
     Outcome::Error},
    {"record longer than the read buffer",
     [](long long s) {
         // The reply is cut to 1946 bytes and closed with "\"}", making it 1948 bytes; for any
         // session number of a few digits the cut still falls inside the run of x's. The frame is
         // then followed by 5000 stray 'y' bytes, and the case still expects the reply parsed.
         const std::string reply = WithSession(s, ", \"p\" : \"" + std::string(1948 - 20, 'x'));
         return std::vector<std::string>{Frame(reply.substr(0, 1946) + "\"}") + std::string(5000, 'y')};
     },
     Outcome::Parsed},
    {"announces more, then silence",
     [](long long s) { return std::vector<std::string>{Frame(WithSession(s, ""), true)}; }, Outcome::Parsed},
};

} // namespace

// Adds value parameters to the `Exchange` fixture, which supplies `phone`, `Start` and `Finish`.
class BadReplyExchange : public Exchange, public ::testing::WithParamInterface<BadReply> {};

TEST_P(BadReplyExchange, EndsWithTheParsedReplyOrTheErrorObject)
{
    const BadReply& c = GetParam();
    Data::GetCount request(Data::ResourceType::ContactCards);
    // Whatever was sent, the telephone answers with the case's records, built from this request's
    // session so a well-formed reply matches it.
    PhoneScript script(phone, [&](const std::string&) { return c.frames(request.session); });
    auto exchange = Start(request);
    const json::Object reply = Finish(exchange);
    if (c.outcome == Outcome::Error) {
        EXPECT_TRUE(IsErrorObject(reply));
    } else {
        ASSERT_FALSE(IsErrorObject(reply));
        // A parsed reply must carry the request's own session, not merely some JSON.
        EXPECT_EQ(reply["session"].As<json::Number>().Value(), request.session);
    }
}

INSTANTIATE_TEST_SUITE_P(Telephone, BadReplyExchange, ::testing::ValuesIn(Cases), [](const auto& info) {
    std::string name;
    // Test names allow only letters, digits and underscores, so "not JSON" becomes not_JSON.
    for (const char* c = info.param.name; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
});

TEST_F(Exchange, RandomRecordsNeverBreakTheExchange)
{
    // A fixed seed gives the same twelve records on every run, so a failing round can be repeated.
    std::mt19937 random(20240611);
    for (int round = 0; round < 12; ++round) {
        // Lengths run from 0 to 2099 bytes, around the size of the "record longer than the read
        // buffer" case.
        std::string record(random() % 2100, '\0');
        for (char& byte : record)
            byte = static_cast<char>(random());
        // Mostly things that start like frames, and all of them last frames, so no read waits for more.
        if (record.size() > 11 && round % 3 != 0) {
            record[0] = 'B';
            // 1000 plus a value below 9000 always has four digits, so the replace keeps the
            // record's length and 'E' lands at index 5.
            record.replace(1, 4, std::to_string(1000 + random() % 9000));
            record[5] = 'E';
            record[10] = '0';
        }
        SCOPED_TRACE(round);
        Data::GetCount request(Data::ResourceType::ContactCards);
        PhoneScript script(phone, [&](const std::string&) { return std::vector<std::string>{record}; });
        auto exchange = Start(request);
        const json::Object reply = Finish(exchange);
        // Random bytes seldom parse, so the test asks only that the exchange ended in the error
        // object or a reply with a session member.
        EXPECT_TRUE(IsErrorObject(reply) || reply.Find("session") != reply.End());
    }
}
