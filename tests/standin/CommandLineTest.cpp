/*
 * Checks that ParseCommandLine turns an argument list into a CommandLine: telephone settings,
 * optional sample options, injected faults and frame counters. It also checks that ParseFault
 * reads a comma-separated fault description into a Fault. Options are taken either as "--name
 * value" or as "--name=value". Any malformed list must throw std::invalid_argument.
 */
#include "standin/CommandLine.h"

#include <gtest/gtest.h>

namespace StandinTest {
namespace {

using Standin::FaultKind;
using Standin::ParseCommandLine;

TEST(CommandLineTest, DataNameAndSample)
{
    // The separate form and the "=" form mix freely in one list. Setting only the seed leaves
    // every other sample option at its SampleOptions default.
    const Standin::CommandLine line = ParseCommandLine({"--data", "/tmp/x", "--name=desk", "--sample", "--seed", "9"});
    EXPECT_EQ(line.phone.dataFolder, "/tmp/x");
    EXPECT_EQ(line.phone.deviceName, "desk");
    ASSERT_TRUE(line.sample.has_value());
    EXPECT_EQ(line.sample->seed, 9u);
    EXPECT_EQ(line.sample->calls, Standin::SampleOptions{}.calls);
    // With no --sample the optional stays empty, so callers must test has_value before
    // dereferencing.
    EXPECT_FALSE(ParseCommandLine({}).sample.has_value());

    // --cards and --entries each change only their own count, so calls still equals the default.
    const Standin::CommandLine large = ParseCommandLine({"--sample", "--cards", "10000", "--entries=5000"});
    EXPECT_EQ(large.sample->cards, 10000);
    EXPECT_EQ(large.sample->directoryEntries, 5000);
    EXPECT_EQ(large.sample->calls, Standin::SampleOptions{}.calls);
    EXPECT_EQ(ParseCommandLine({"--sample", "--calls=10000"}).sample->calls, 10000);
}

TEST(CommandLineTest, ShortcutsHitEveryRequestUnlessCounted)
{
    // Only --silent, --silent=2, --refuse and --slow become faults, which gives four entries in
    // order. --repeat and --unplug-after fill their own CommandLine fields instead.
    const Standin::CommandLine line = ParseCommandLine(
        {"--silent", "--silent=2", "--refuse", "4:满了", "--slow", "300", "--repeat", "3", "--unplug-after", "5"});
    ASSERT_EQ(line.faults.size(), 4u);
    EXPECT_EQ(line.faults[0].kind, FaultKind::Silence);
    // A bare --silent hits every request, shown by a times of zero or less. --silent=2 limits it
    // to two requests.
    EXPECT_LE(line.faults[0].times, 0);
    EXPECT_EQ(line.faults[1].times, 2);
    EXPECT_EQ(line.faults[2].kind, FaultKind::Refuse);
    // "4:满了" is split at the colon into a numeric code and the message, and the UTF-8 text passes
    // through unchanged.
    EXPECT_EQ(line.faults[2].code, 4);
    EXPECT_EQ(line.faults[2].message, "满了");
    EXPECT_EQ(line.faults[3].delayMs, 300);
    EXPECT_EQ(line.repeatUploadFrames, 3);
    EXPECT_EQ(line.unplugAfterFrames, 5);
}

TEST(CommandLineTest, FaultValueAimsAtSomeRequests)
{
    // The kind comes first, then key=value pairs, where method and type pick the requests hit,
    // skip passes that many matches first, and times limits how many are hit.
    const Standin::Fault fault = Standin::ParseFault("refuse,method=create,type=50,skip=1,times=2,code=4,message=满");
    EXPECT_EQ(fault.kind, FaultKind::Refuse);
    EXPECT_EQ(fault.method, "create");
    EXPECT_EQ(fault.type, 50);
    EXPECT_EQ(fault.skip, 1);
    EXPECT_EQ(fault.times, 2);
    EXPECT_EQ(fault.code, 4);
    EXPECT_EQ(fault.message, "满");
    EXPECT_EQ(Standin::ParseFault("slow,ms=20").delayMs, 20);
    EXPECT_EQ(Standin::ParseFault("inflate-count,count=1000000000").count, 1000000000);
    // ms sets delayMs for a stall as it does for slow, and frames says after how many answer
    // frames the stall begins.
    const Standin::Fault stall = Standin::ParseFault("stall,method=query.children,type=46,ms=5000,frames=2");
    EXPECT_EQ(stall.kind, FaultKind::Stall);
    EXPECT_EQ(stall.delayMs, 5000);
    EXPECT_EQ(stall.frames, 2);
    // With no frames key, a cut defaults to one frame.
    EXPECT_EQ(Standin::ParseFault("cut").frames, 1);
    EXPECT_EQ(Standin::ParseFault("cut,frames=3").kind, FaultKind::Cut);
    EXPECT_EQ(Standin::ParseFault("hang-up,method=query.children").kind, FaultKind::HangUp);
}

TEST(CommandLineTest, MistakesAreRefusedWithAMessage)
{
    // Each list must be refused: an unknown option, a missing value, a non-numeric value,
    // sample-only options without --sample, negative counts, an unknown fault kind or key, a
    // non-numeric frames value, and a --refuse value without a numeric code. The first argument is
    // streamed to name the failing case.
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"--bogus"},
                                               {"--data"},
                                               {"--slow", "soon"},
                                               {"--seed", "3"},
                                               {"--cards", "10"},
                                               {"--sample", "--entries", "-1"},
                                               {"--calls", "10"},
                                               {"--sample", "--calls", "-1"},
                                               {"--fault", "explode"},
                                               {"--fault", "silence,when=now"},
                                               {"--fault", "cut,frames=two"},
                                               {"--refuse", "x"}})
        EXPECT_THROW(ParseCommandLine(arguments), std::invalid_argument) << arguments[0];
}

} // namespace
} // namespace StandinTest
