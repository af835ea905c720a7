/*
 * Checks the frame format of USBPacket and the CRC it carries. A frame is "B", the payload length
 * as four digits, "E", a four-character type, a follow flag, the payload and four CRC bytes over
 * everything before them. A blank is added when the frame would otherwise fill whole 64-byte
 * packets. Serialize builds frames and Parse reads them back leniently, while the static helpers
 * read the same fields straight from raw text. Check fails on a wrong CRC or a frame cut short.
 */
#include "protocol/USBPacket.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "protocol/Crc32.h"

using Data::USBPacket;

namespace {

std::string Bytes(std::initializer_list<unsigned char> values)
{
    return std::string(values.begin(), values.end());
}

// Uses the default type, which shows as "0000", together with the given follow flag.
std::string FrameOf(const std::string& payload, bool follow = false)
{
    USBPacket packet;
    packet.payload = payload;
    packet.follow = follow;
    return packet.Serialize();
}

} // namespace

TEST(Crc32, MatchesPublishedCheckValues)
{
    const std::string check = "123456789";
    // Zero and negative lengths both give 0.
    EXPECT_EQ(Data::Crc32(9, reinterpret_cast<const unsigned char*>(check.data())), 0xCBF43926u);
    EXPECT_EQ(Data::Crc32(0, reinterpret_cast<const unsigned char*>(check.data())), 0u);
    EXPECT_EQ(Data::Crc32(-4, reinterpret_cast<const unsigned char*>(check.data())), 0u);
    const unsigned char zero = 0;
    EXPECT_EQ(Data::Crc32(1, &zero), 0xD202EF8Du);
    const std::string fox = "The quick brown fox jumps over the lazy dog";
    EXPECT_EQ(Data::Crc32(static_cast<int>(fox.size()), reinterpret_cast<const unsigned char*>(fox.data())),
              0x414FA339u);
    // Crc32Bytes puts the most significant byte first.
    const auto bytes = Data::Crc32Bytes(0xCBF43926u);
    EXPECT_EQ(bytes[0], 0xCB);
    EXPECT_EQ(bytes[3], 0x26);
}

TEST(Crc32, AgreesWithTheBitwiseDefinitionAtEveryLengthAndAlignmentOfAFrame)
{
    // One bit at a time, straight from the definition.
    const auto bitwise = [](const unsigned char* bytes, std::size_t length) {
        // Reflected CRC-32 with polynomial 0xEDB88320, starting from all ones and inverting at the
        // end.
        std::uint32_t crc = 0xFFFFFFFFu;
        for (std::size_t i = 0; i < length; ++i) {
            crc ^= bytes[i];
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc & 1u) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
        }
        return ~crc;
    };
    // 1963 is the largest frame size below; the 8 extra bytes let every offset up to 7 still reach
    // that length.
    std::vector<unsigned char> data(1963 + 8);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<unsigned char>(i * 131 + 7);
    // Offsets 1, 3 and 7 start the data away from any word boundary.
    for (std::size_t offset : {0, 1, 3, 7}) {
        for (std::size_t length = 1; length + offset <= data.size(); ++length) {
            ASSERT_EQ(Data::Crc32(static_cast<int>(length), data.data() + offset),
                      bitwise(data.data() + offset, length))
                << "offset " << offset << ", length " << length;
        }
    }
}

TEST(USBPacketSerialize, AcknowledgementIsTheKnownSixteenBytes)
{
    // An acknowledgement carries the single payload "{" with type "0000" and follow 0, sixteen
    // bytes in all.
    EXPECT_EQ(FrameOf("{"), "B0001E00000{" + Bytes({0xFF, 0xFB, 0xD3, 0x96}));
}

TEST(USBPacketSerialize, SizesAndTheBlankAfterWholeBulkPackets)
{
    struct Case {
        std::size_t payload;
        std::size_t frame;
        bool blank;
    };
    // With an 11-byte head and a 4-byte CRC, a frame is the payload plus 15. A payload of 49 makes
    // 64 and one of 113 makes 128, both whole multiples of 64, so one blank follows; 1948 makes
    // 1963 with no blank.
    const Case cases[] = {{0, 15, false},   {48, 63, false},     {49, 65, true},     {50, 65, false},
                          {113, 129, true}, {1947, 1962, false}, {1948, 1963, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.payload);
        const std::string frame = FrameOf(std::string(c.payload, 'x'));
        ASSERT_EQ(frame.size(), c.frame);
        EXPECT_EQ(frame.back() == ' ', c.blank);
        char digits[8];
        std::snprintf(digits, sizeof digits, "%04zu", c.payload);
        // The four digits after "B" are the payload size, padded with zeros.
        EXPECT_EQ(frame.substr(1, 4), digits);
        // The CRC covers head and payload and stands right after them.
        const auto crc =
            Data::Crc32(static_cast<int>(11 + c.payload), reinterpret_cast<const unsigned char*>(frame.data()));
        const auto expected = Data::Crc32Bytes(crc);
        EXPECT_EQ(frame.substr(11 + c.payload, 4), std::string(expected.begin(), expected.end()));
    }
}

TEST(USBPacketSerialize, EmptyFrameHeadAndUploadType)
{
    const std::string empty = FrameOf("");
    EXPECT_EQ(empty.substr(0, 11), "B0000E00000");

    USBPacket upload;
    // MakeType(1) yields the characters "0001", copied into the type field.
    std::memcpy(upload.type, USBPacket::MakeType(1), 4);
    upload.follow = true;
    upload.payload = "abc";
    upload.length = 999; // only the payload's size goes on the wire
    // The head reads length "0003", type "0001" and follow "1", then the payload follows.
    EXPECT_EQ(upload.Serialize().substr(0, 14), "B0003E00011abc");
}

TEST(USBPacketParse, RoundTripKeepsEveryField)
{
    std::string payload = "{\"a\" : 1}";
    // The payload holds a NUL and a byte above 0x7F, so it must travel as raw bytes, not as C
    // text.
    payload += '\0';
    payload += "\xFF";
    const std::string frame = FrameOf(payload, true);
    const auto packet = USBPacket::Parse(frame);
    ASSERT_TRUE(packet);
    EXPECT_EQ(packet->length, static_cast<int>(payload.size()));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(packet->type), 4), "0000");
    EXPECT_TRUE(packet->follow);
    EXPECT_EQ(packet->payload, payload);
    // head holds the 11-byte head plus the payload, the span the CRC covers, and trailer holds the
    // four CRC bytes.
    EXPECT_EQ(packet->head, frame.substr(0, 11 + payload.size()));
    EXPECT_EQ(packet->trailer.size(), 4u);
    EXPECT_TRUE(packet->Check());
}

TEST(USBPacketParse, TextsThatAreNoFrameGiveNull)
{
    // Each case either lacks the leading "B", has no "E" right after the four digits, or is too
    // short to hold a head.
    const std::string cases[] = {"", "X0001E00000{", "B0001X00000{", "B00E0000000{", "BE000000000", "B"};
    for (const auto& text : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(USBPacket::Parse(text), nullptr);
        EXPECT_EQ(USBPacket::IsFollow(text), 0);
        EXPECT_EQ(USBPacket::GetPackageSize(text), 0);
        EXPECT_EQ(USBPacket::GetCount(text), -1);
    }
    // Too short for the type and the follow flag.
    EXPECT_EQ(USBPacket::Parse("B0001E"), nullptr);
    // Ten characters stop one short of the follow flag.
    EXPECT_EQ(USBPacket::Parse("B0001E0000"), nullptr);
}

TEST(USBPacketParse, WrongCrcIsAcceptedButFailsCheck)
{
    std::string frame = FrameOf("hello");
    // Flips bits in the last CRC byte.
    frame[frame.size() - 1] ^= 0x55;
    const auto packet = USBPacket::Parse(frame);
    ASSERT_TRUE(packet);
    EXPECT_EQ(packet->payload, "hello");
    EXPECT_FALSE(packet->Check());
}

TEST(USBPacketParse, BytesAfterThePayloadLandInTheTrailer)
{
    const std::string withBlank = FrameOf(std::string(49, 'y'));
    auto packet = USBPacket::Parse(withBlank);
    ASSERT_TRUE(packet);
    // The trailer takes every byte after the payload, here four CRC bytes and the blank: 65 - 60 =
    // 5.
    EXPECT_EQ(packet->trailer, withBlank.substr(60));
    EXPECT_EQ(packet->trailer.size(), 5u);
    EXPECT_TRUE(packet->Check());

    const std::string first = FrameOf("one", true);
    const std::string second = FrameOf("two");
    packet = USBPacket::Parse(first + second);
    ASSERT_TRUE(packet);
    EXPECT_EQ(packet->payload, "one");
    // Parse reads one frame only; the whole second frame stays in the first frame's trailer, after
    // its CRC.
    EXPECT_EQ(packet->trailer, first.substr(14) + second);
}

TEST(USBPacketParse, FrameCutShortKeepsWhatCame)
{
    // The head announces length 5 but only "ab" follows. The payload keeps what arrived and head
    // stays empty, so Check fails.
    const auto packet = USBPacket::Parse("B0005E00001ab");
    ASSERT_TRUE(packet);
    EXPECT_EQ(packet->length, 5);
    EXPECT_TRUE(packet->follow);
    EXPECT_EQ(packet->payload, "ab");
    EXPECT_TRUE(packet->head.empty());
    EXPECT_TRUE(packet->trailer.empty());
    EXPECT_FALSE(packet->Check());
}

TEST(USBPacketParse, OnlyZeroMeansLastFrame)
{
    const struct {
        char flag;
        bool follow;
    } cases[] = {{'0', false}, {'1', true}, {'2', true}, {' ', true}, {'x', true}};
    for (const auto& c : cases) {
        std::string frame = "B0000E0000";
        frame += c.flag;
        const auto packet = USBPacket::Parse(frame);
        ASSERT_TRUE(packet);
        EXPECT_EQ(packet->follow, c.follow) << c.flag;
    }
}

TEST(USBPacketParse, LengthDigitsAreReadLikeNumbers)
{
    // Blanks and a sign are accepted; reading stops at the first non-digit; a negative length carries nothing.
    EXPECT_EQ(USBPacket::Parse("B 12xE00000" + std::string(20, 'p'))->length, 12);
    const auto negative = USBPacket::Parse("B-001E00000xyz");
    ASSERT_TRUE(negative);
    EXPECT_EQ(negative->length, -1);
    EXPECT_TRUE(negative->payload.empty());
    EXPECT_EQ(negative->trailer, "xyz");
    // Non-digits before any digit give length 0.
    EXPECT_EQ(USBPacket::Parse("Bab12E00000xyz")->length, 0);
}

TEST(USBPacketHelpers, ReadRawFrames)
{
    // 1948 is the largest payload above, sent here with follow set.
    const std::string full = FrameOf(std::string(1948, 'z'), true);
    EXPECT_EQ(USBPacket::IsFollow(full), 1);
    EXPECT_EQ(USBPacket::IsFollow(FrameOf("x")), 0);
    EXPECT_EQ(USBPacket::GetPackageSize(full), 1948);
    // GetCount gives 0 for this frame and -1 for text that is not a frame.
    EXPECT_EQ(USBPacket::GetCount(full), 0);
    EXPECT_EQ(USBPacket::IsFollow("B0000E"), 0);

    // MakeType(int) gives four zero-padded digits as a NUL-terminated string, and the array
    // overload reads such digits back as a number.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(USBPacket::MakeType(7))), "0007");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(USBPacket::MakeType(1234))), "1234");
    const unsigned char type[4] = {'0', '0', '0', '1'};
    EXPECT_EQ(USBPacket::MakeType(type), 1);
}
