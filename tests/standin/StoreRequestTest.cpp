// What the program sends the telephone to keep: phone-book batches, directory batches, files.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "protocol/Contact.h"
#include "protocol/InnerContact.h"
#include "protocol/ProtocolConstants.h"
#include "protocol/Requests.h"
#include "protocol/USBPacket.h"
#include "tests/standin/PhoneFixture.h"

namespace StandinTest {
namespace {

namespace Type = Data::ResourceType;

std::vector<Data::CardInfo> MakeCards(int count)
{
    std::vector<Data::CardInfo> cards;
    for (int i = 0; i < count; ++i) {
        // 昞 ends in the byte 0x5C in GBK; the quote must be escaped on the wire.
        const std::wstring name = i % 3 == 0 ? L"赵昞" + std::to_wstring(i) : L"名\"字" + std::to_wstring(i);
        cards.push_back({name, L"ZB", L"1380000" + std::to_wstring(1000 + i), std::to_wstring(i % 5)});
    }
    return cards;
}

// Data requests of one method and type that the telephone received, in order.
std::vector<json::Object> DataOfRequests(const Standin::Phone& phone, const std::string& method,
                                         const std::string& type)
{
    std::vector<json::Object> found;
    for (const json::Object& request : phone.Requests()) {
        if (request["method"].As<json::String>().Value() == method &&
            request["type"].As<json::String>().Value() == type)
            found.push_back(request["data"].As<json::Object>());
    }
    return found;
}

class StoreRequestTest : public PhoneFixture {};

TEST_F(StoreRequestTest, CardSyncInBatchesResetsOnlyWithTheFirst)
{
    // 25 cards in batches of ten give three requests of 10, 10 and 5 cards; only the first asks
    // for a reset.
    const std::vector<Data::CardInfo> cards = MakeCards(25);
    for (std::size_t first = 0; first < cards.size(); first += 10) {
        Data::SyncContact sync(first == 0);
        sync.AppendCard(std::vector<Data::CardInfo>(
            cards.begin() + static_cast<std::ptrdiff_t>(first),
            cards.begin() + static_cast<std::ptrdiff_t>(std::min(first + 10, cards.size()))));
        const json::Object reply = sync.Transfer();
        EXPECT_EQ(NumberOf(reply, "return_code"), 0);
    }
    // Only requests with method create and type 50 are collected, so the count queries made
    // elsewhere do not interfere.
    const std::vector<json::Object> batches = DataOfRequests(*phone, "create", "50");
    ASSERT_EQ(batches.size(), 3u);
    EXPECT_EQ(NumberOf(batches[0], "isreset"), 1);
    EXPECT_EQ(NumberOf(batches[1], "isreset"), 0);
    EXPECT_EQ(NumberOf(batches[2], "isreset"), 0);
    EXPECT_EQ(batches[2]["children"].As<json::Array>().Size(), 5u);

    const std::vector<Standin::Card> stored = phone->Store().Cards();
    ASSERT_EQ(stored.size(), 25u);
    for (std::size_t i = 0; i < stored.size(); ++i) {
        EXPECT_EQ(stored[i].name, Gbk(cards[i].name));
        EXPECT_EQ(stored[i].tel, Gbk(cards[i].tel));
        EXPECT_EQ(stored[i].type, static_cast<int>(i % 5));
    }
    // Read back as the program reads them: the same cards, byte for byte.
    const json::Object childrenReply = Data::Query(Type::ContactCards, 0, 4).Transfer();
    const json::Array& children = ChildrenOf(childrenReply);
    ASSERT_EQ(children.Size(), 5u);
    EXPECT_EQ(Data::CardInfo::CardFromJson(children[0]).name, L"赵昞0");
    EXPECT_EQ(Data::CardInfo::CardFromJson(children[1]).name, L"名\"字1");
}

TEST_F(StoreRequestTest, CardSyncWithoutResetAppendsAndSurvivesAReload)
{
    const std::size_t before = phone->Store().Cards().size();
    Data::SyncContact sync(false);
    sync.AppendCard(MakeCards(3));
    EXPECT_EQ(NumberOf(sync.Transfer(), "return_code"), 0);
    EXPECT_EQ(phone->Store().Cards().size(), before + 3);
    // A fresh store over the same folder must read the same cards, so the append reached the disk
    // and not only memory.
    EXPECT_EQ(Standin::PhoneStore(phone->Store().Folder()).Cards(), phone->Store().Cards());
}

// Sixty cards make a request of several frames: the telephone acknowledges each one.
TEST_F(StoreRequestTest, RequestOfSeveralFramesIsCollected)
{
    Data::SyncContact sync(true);
    // The cards are sent as one request with a reset and must all be kept.
    sync.AppendCard(MakeCards(60));
    EXPECT_EQ(NumberOf(sync.Transfer(), "return_code"), 0);
    EXPECT_EQ(phone->Store().Cards().size(), 60u);
}

TEST_F(StoreRequestTest, DirectorySyncKeepsUtf8EntriesInBatches)
{
    std::vector<Data::InnerContactInfo> entries;
    for (int i = 0; i < 25; ++i)
        entries.push_back({L"张三" + std::to_wstring(i), L"13800000000", L"", L"02158761234", L"8001", L"工程师",
                           L"研发中心", L"软件部", i % 2 ? L"平台组" : L""});
    for (std::size_t first = 0; first < entries.size(); first += 10) {
        Data::SyncInnerContact sync(first == 0);
        sync.AppendContact(std::vector<Data::InnerContactInfo>(
            entries.begin() + static_cast<std::ptrdiff_t>(first),
            entries.begin() + static_cast<std::ptrdiff_t>(std::min(first + 10, entries.size()))));
        EXPECT_EQ(NumberOf(sync.Transfer(), "return_code"), 0);
    }
    const std::vector<Standin::DirectoryEntry> stored = phone->Store().Directory();
    ASSERT_EQ(stored.size(), 25u);
    EXPECT_EQ(stored[24].name, "张三24");
    EXPECT_EQ(stored[1].department3, "平台组");
    EXPECT_EQ(stored[0].duty, "工程师");
}

struct UploadOutcome {
    // frames counts every write, including repeated ones; answered turns false when a read returns
    // no bytes.
    int frames = 0;
    int repeats = 0;
    bool answered = true;
};

// The file upload of the ringtone and picture pages: "0001" frames, an answer after each but the last.
UploadOutcome SendFileFrames(const std::string& bytes)
{
    UploadOutcome outcome;
    const std::size_t size = Data::USBPacket::MaxPayloadLength;
    // The file is split into pieces of at most MaxPayloadLength bytes, rounding up: with a limit
    // of L, a file of L bytes makes one piece and one of L + 1 makes two.
    const std::size_t pieces = (bytes.size() + size - 1) / size;
    Data::USBPacket packet;
    std::memcpy(packet.type, "0001", 4);
    for (std::size_t k = 0; k < pieces; ++k) {
        packet.payload = bytes.substr(k * size, size);
        // follow is set on every piece but the last; the last is sent without waiting for an
        // answer.
        packet.follow = k + 1 < pieces;
        const std::string frame = packet.Serialize();
        // The same frame is sent again for as long as the telephone answers "repeat"; any other
        // answer moves on to the next piece.
        for (;;) {
            EXPECT_EQ(UsbPort::WriteToUsb(frame.data(), static_cast<unsigned>(frame.size())), frame.size());
            ++outcome.frames;
            if (!packet.follow)
                break;
            char answer[1948];
            const unsigned got = UsbPort::ReadFromUsb(answer, sizeof answer);
            if (got == 0) {
                outcome.answered = false;
                return outcome;
            }
            if (std::string(answer, got) != "repeat")
                break;
            ++outcome.repeats;
        }
    }
    return outcome;
}

std::string FileBytes(std::size_t size)
{
    std::string bytes(size, '\0');
    // A repeating, non-zero byte pattern, so misplaced or lost pieces show up in the comparison.
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7919) >> 3);
    return bytes;
}

struct UploadCase {
    int type;
    std::size_t size;
    int repeatsExpected; // the last frame is never answered, so never repeated
};

class UploadTest : public StoreRequestTest, public ::testing::WithParamInterface<UploadCase> {};

TEST_P(UploadTest, FileIsStoredUnderItsNameAfterRepeats)
{
    const UploadCase c = GetParam();
    const Standin::MediaKind kind =
        c.type == Type::Ringtones ? Standin::MediaKind::Ringtone : Standin::MediaKind::Picture;
    const std::wstring name = c.type == Type::Ringtones ? L"新铃声.wav" : L"新图片.jpg";
    const std::string bytes = FileBytes(c.size);
    phone->RepeatUploadFrames(2);

    Data::Creator creator(c.type);
    creator.name = name;
    // The name is announced before the frames are sent; the next announcement of the same name
    // returns 1.
    ASSERT_EQ(NumberOf(creator.Transfer(), "return_code"), 0);
    const UploadOutcome outcome = SendFileFrames(bytes);
    EXPECT_TRUE(outcome.answered);
    EXPECT_EQ(outcome.repeats, c.repeatsExpected);

    // The next exchange comes after the last frame has been taken.
    Data::Creator again(c.type);
    again.name = name;
    EXPECT_EQ(NumberOf(again.Transfer(), "return_code"), 1);
    // The file is kept under its UTF-8 name, while HasMedia is asked with the GBK name.
    std::ifstream in(phone->Store().Folder() / (c.type == Type::Ringtones ? "ringtones" : "pictures") /
                         Util::Text::StringOp::ToUTF8(name),
                     std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), bytes);
    EXPECT_TRUE(phone->Store().HasMedia(kind, Gbk(name)));

    Data::Destroy destroy(c.type);
    destroy.name = name;
    EXPECT_EQ(NumberOf(destroy.Transfer(), "return_code"), 0);
    EXPECT_FALSE(phone->Store().HasMedia(kind, Gbk(name)));
    Data::Destroy destroyAgain(c.type);
    destroyAgain.name = name;
    // A second deletion of the same name fails, since the file is already gone.
    EXPECT_NE(NumberOf(destroyAgain.Transfer(), "return_code"), 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, UploadTest,
                         ::testing::Values(UploadCase{Type::Ringtones, 1948, 0}, UploadCase{Type::Ringtones, 1949, 2},
                                           UploadCase{Type::Pictures, 5000, 2}),
                         [](const ::testing::TestParamInfo<UploadCase>& info) {
                             return std::string(info.param.type == Type::Ringtones ? "Ringtone" : "Picture") +
                                 std::to_string(info.param.size);
                         });

TEST_F(StoreRequestTest, CreatorRefusesNamesThatAreNotPlainFileNames)
{
    // Each name either leaves the folder, names a folder, is hidden or is empty, and is refused
    // with BadRequest.
    for (const std::wstring name : {L"../escape.wav", L"sub/escape.wav", L"..", L".hidden.wav", L""}) {
        Data::Creator creator(Type::Ringtones);
        creator.name = name;
        EXPECT_EQ(NumberOf(creator.Transfer(), "return_code"), Standin::ReturnCode::BadRequest);
    }
    // Frames sent after a refusal are answered, so that the upload ends, and not stored anywhere.
    const UploadOutcome outcome = SendFileFrames(FileBytes(5000));
    EXPECT_TRUE(outcome.answered);
    // With no accepted announcement and no repeats, the 5000 bytes still go out in three frames
    // and are all answered.
    EXPECT_EQ(outcome.frames, 3);
    // The ringtone count stays at the four sample files.
    EXPECT_EQ(NumberOf(Data::GetCount(Type::Ringtones).Transfer()["data"], "count"), 4);
    EXPECT_FALSE(std::filesystem::exists(phone->Store().Folder() / "escape.wav"));
    EXPECT_FALSE(std::filesystem::exists(phone->Store().Folder().parent_path() / "escape.wav"));
    // Nor does a deletion reach outside its folder.
    Data::Destroy destroy(Type::Ringtones);
    destroy.name = L"../cards.json";
    // The name climbs out of the ringtone folder and is reported NotFound, and the card file
    // beside it is left in place.
    EXPECT_EQ(NumberOf(destroy.Transfer(), "return_code"), Standin::ReturnCode::NotFound);
    EXPECT_TRUE(std::filesystem::exists(phone->Store().Folder() / "cards.json"));
}

TEST_F(StoreRequestTest, SampleRingtoneNameAnnouncedAgainIsAlreadyHeld)
{
    Data::Creator creator(Type::Ringtones);
    creator.name = L"经典铃声.wav";
    const json::Object reply = creator.Transfer();
    // A name already held is answered with 1 and a text message rather than a failure code.
    EXPECT_EQ(NumberOf(reply, "return_code"), 1);
    EXPECT_TRUE(reply["return_message"].Is<json::String>());
}

} // namespace
} // namespace StandinTest
