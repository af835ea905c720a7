// Injected faults, seen from the program's side of the exchange.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>

#include "protocol/Contact.h"
#include "protocol/ProtocolConstants.h"
#include "protocol/Requests.h"
#include "protocol/USBPacket.h"
#include "tests/standin/PhoneFixture.h"
#include "usb/DeviceInterface.h"

namespace StandinTest {
namespace {

using namespace std::chrono_literals;
using Standin::Fault;
using Standin::FaultKind;
namespace Type = Data::ResourceType;

bool IsErrorObject(const json::Object& reply)
{
    return reply.Size() == 1 && reply.Find("error") != reply.End() && reply["error"].As<json::String>().Value().empty();
}

class FaultTest : public PhoneFixture {};

TEST_F(FaultTest, SilenceMakesTransferReturnTheErrorObject)
{
    phone->Inject(Fault(FaultKind::Silence).Times(2));
    Data::GetCount count(Type::ContactCards);
    EXPECT_TRUE(IsErrorObject(count.Transfer()));
    // The exchange sent the request twice and got no answer to either.
    EXPECT_EQ(phone->Requests().size(), 2u);
    EXPECT_EQ(NumberOf(DataOf(Data::GetCount(Type::ContactCards).Transfer()), "count"), 300);
}

TEST_F(FaultTest, OneSilenceIsOvercomeByTheResend)
{
    phone->Inject(Fault(FaultKind::Silence));
    EXPECT_EQ(NumberOf(DataOf(Data::GetCount(Type::ContactCards).Transfer()), "count"), 300);
}

TEST_F(FaultTest, RefusedBatchLeavesTheOthersStored)
{
    phone->Inject(Fault(FaultKind::Refuse).For("create", Type::ContactCards).Skip(1).Refusing(4, "存储已满"));
    std::vector<int> codes;
    for (int batch = 0; batch < 3; ++batch) {
        Data::SyncContact sync(batch == 0);
        for (int i = 0; i < 10; ++i)
            sync.AppendCard({L"卡" + std::to_wstring(batch * 10 + i), L"K", L"10086", L"1"});
        const json::Object reply = sync.Transfer();
        codes.push_back(static_cast<int>(NumberOf(reply, "return_code")));
        if (batch == 1) {
            EXPECT_EQ(Util::Text::StringOp::ToUnicode(TextOf(reply, "return_message")), L"存储已满");
        }
    }
    EXPECT_EQ(codes, (std::vector<int>{0, 4, 0}));
    const std::vector<Standin::Card> cards = phone->Store().Cards();
    ASSERT_EQ(cards.size(), 20u);
    EXPECT_EQ(cards[10].name, Gbk(L"卡20"));
}

TEST_F(FaultTest, InflatedCountIsAnnouncedOnlyForTheRequestsItHits)
{
    phone->Inject(Fault(FaultKind::InflateCount).For("getcount", Type::ContactCards).Counting(1000000000));
    EXPECT_EQ(NumberOf(DataOf(Data::GetCount(Type::ContactCards).Transfer()), "count"), 1000000000);
    EXPECT_EQ(NumberOf(DataOf(Data::GetCount(Type::ContactCards).Transfer()), "count"), 300);
}

// The picture page reads the telephone's texts as UTF-8, the ringtone page as GBK.
TEST_F(FaultTest, RefusalOfAPictureIsWordedInUtf8)
{
    for (const auto& [type, utf8] : {std::pair{Type::Pictures, true}, std::pair{Type::Ringtones, false}}) {
        phone->Inject(Fault(FaultKind::Refuse).For("create", type).Refusing(4, "存储已满"));
        Data::Creator creator(type);
        creator.name = L"新.jpg";
        const json::Object reply = creator.Transfer();
        EXPECT_EQ(NumberOf(reply, "return_code"), 4) << type;
        const std::string& message = TextOf(reply, "return_message");
        EXPECT_EQ(utf8 ? Util::Text::StringOp::FromUTF8(message) : Util::Text::StringOp::ToUnicode(message),
                  L"存储已满")
            << type;
    }
    // A refusal of the telephone itself follows the same rule.
    Data::Destroy destroy(Type::Pictures);
    destroy.name = L"没有.jpg";
    EXPECT_EQ(Util::Text::StringOp::FromUTF8(TextOf(destroy.Transfer(), "return_message")), L"文件不存在");
}

TEST_F(FaultTest, BrokenFrameIsAnsweredAgainOnTheResend)
{
    phone->Inject(Fault(FaultKind::BrokenFrame));
    const json::Object reply = Data::Query(Type::DeviceInfo, 0, 30).Transfer();
    EXPECT_FALSE(IsErrorObject(reply));
    EXPECT_EQ(phone->Requests().size(), 2u);
}

TEST_F(FaultTest, BrokenJsonGivesTheErrorObject)
{
    phone->Inject(Fault(FaultKind::BrokenJson).For("query.children", Type::ContactCards));
    EXPECT_TRUE(IsErrorObject(Data::Query(Type::ContactCards, 0, 4).Transfer()));
    EXPECT_EQ(ChildrenOf(Data::Query(Type::ContactCards, 0, 4).Transfer()).Size(), 5u);
}

// A slow answer of several frames still arrives whole: each pause stays below the read wait.
TEST_F(FaultTest, SlowAnswerOfSeveralFramesArrives)
{
    phone->Inject(Fault(FaultKind::Slow).Delay(400));
    const auto start = std::chrono::steady_clock::now();
    const json::Object reply = Data::Query(Type::ContactCards, 0, 49).Transfer();
    EXPECT_EQ(ChildrenOf(reply).Size(), 50u);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 800ms);
}

// An answer that comes after the exchange's read gave up (slow by more than its 3 s) is taken by
// the resend; the telephone's answer to the resend is then stale and shifts nothing after it.
TEST_F(FaultTest, LateAnswerShiftsNoLaterExchange)
{
    phone->Inject(Fault(FaultKind::Slow).For("getcount", Type::ContactCards).Delay(4000));
    EXPECT_EQ(NumberOf(DataOf(Data::GetCount(Type::ContactCards).Transfer()), "count"), 300);
    EXPECT_TRUE(phone->WaitForRequests(2, 5s)) << "sent once more";
    for (int begin = 0; begin < 20; begin += 5) {
        const json::Object reply = Data::Query(Type::ContactCards, begin, begin + 4).Transfer();
        const json::Array& children = ChildrenOf(reply);
        ASSERT_EQ(children.Size(), 5u) << begin;
        EXPECT_EQ(TextOf(children[0].As<json::Object>(), "name"), phone->Store().Cards()[begin].name) << begin;
    }
    EXPECT_EQ(NumberOf(DataOf(Data::GetCount(Type::GroupDirectory).Transfer()), "count"), 180);
}

// The same batch sent again because its answer broke or came late is answered again, not stored
// again.
TEST_F(FaultTest, ResentBatchIsStoredOnce)
{
    for (const Fault& fault : {Fault(FaultKind::BrokenFrame), Fault(FaultKind::Slow).Delay(4000)}) {
        SCOPED_TRACE(static_cast<int>(fault.kind));
        phone->Inject(fault.For("create", Type::ContactCards));
        const std::size_t heard = phone->Requests().size();
        const std::size_t held = phone->Store().Cards().size();
        Data::SyncContact sync(false);
        for (int i = 0; i < 10; ++i)
            sync.AppendCard({L"卡" + std::to_wstring(i), L"K", L"10086", L"1"});
        EXPECT_EQ(NumberOf(sync.Transfer(), "return_code"), 0);
        EXPECT_TRUE(phone->WaitForRequests(heard + 2, 5s)) << "sent twice";
        // Asked after the batch and its resend, so answered after both.
        EXPECT_EQ(NumberOf(DataOf(Data::GetCount(Type::ContactCards).Transfer()), "count"), held + 10);
        EXPECT_EQ(phone->Store().Cards().size(), held + 10);
    }
}

// The memory of answers belongs to one conversation: a program that connects anew starts its
// session numbers again, so the same number is then a new request.
TEST_F(FaultTest, SameBatchAgainIsStoredOnceUntilTheProgramConnectsAnew)
{
    const std::size_t held = phone->Store().Cards().size();
    Data::SyncContact sync(false);
    sync.AppendCard({L"卡", L"K", L"10086", L"1"});
    EXPECT_EQ(NumberOf(sync.Transfer(), "return_code"), 0);
    EXPECT_EQ(NumberOf(sync.Transfer(), "return_code"), 0) << "the same session and text again";
    EXPECT_EQ(NumberOf(DataOf(Data::GetCount(Type::ContactCards).Transfer()), "count"), held + 1);

    ASSERT_TRUE(UsbPort::Reset());
    EXPECT_EQ(NumberOf(sync.Transfer(), "return_code"), 0);
    EXPECT_EQ(NumberOf(DataOf(Data::GetCount(Type::ContactCards).Transfer()), "count"), held + 2);
}

// A telephone stopped in the middle of an answer and then going on: the answer may be lost, but
// every exchange after it gets its own.
TEST_F(FaultTest, StallInTheMiddleOfAnAnswerShiftsNothing)
{
    phone->Inject(Fault(FaultKind::Stall).For("query.children", Type::ContactCards).Delay(4000).AfterFrames(1));
    const json::Object stalled = Data::Query(Type::ContactCards, 0, 49).Transfer();
    EXPECT_TRUE(IsErrorObject(stalled) || ChildrenOf(stalled).Size() == 50u);
    EXPECT_EQ(NumberOf(DataOf(Data::GetCount(Type::ContactCards).Transfer()), "count"), 300);
    EXPECT_EQ(ChildrenOf(Data::Query(Type::ContactCards, 10, 14).Transfer()).Size(), 5u);
}

// An answer of fewer frames than the stall waits for goes out whole, and then the telephone stops:
// the next request finds it stalled, is sent again, and is answered when it goes on.
TEST_F(FaultTest, StallAfterAShortAnswerHoldsTheNextRequest)
{
    phone->Inject(Fault(FaultKind::Stall).For("getcount", Type::ContactCards).Delay(4500).AfterFrames(3));
    EXPECT_EQ(NumberOf(DataOf(Data::GetCount(Type::ContactCards).Transfer()), "count"), 300);
    EXPECT_EQ(NumberOf(DataOf(Data::GetCount(Type::GroupDirectory).Transfer()), "count"), 180);
    EXPECT_TRUE(phone->WaitForRequests(3, 5s)) << "the second request sent again";
    EXPECT_EQ(ChildrenOf(Data::Query(Type::ContactCards, 10, 14).Transfer()).Size(), 5u);
}

TEST_F(FaultTest, CutAnswerFailsAndTheNextIsWhole)
{
    phone->Inject(Fault(FaultKind::Cut).For("query.children", Type::ContactCards).AfterFrames(1));
    EXPECT_TRUE(IsErrorObject(Data::Query(Type::ContactCards, 0, 49).Transfer()));
    EXPECT_EQ(ChildrenOf(Data::Query(Type::ContactCards, 0, 49).Transfer()).Size(), 50u);
}

// A telephone that hangs up is asked nothing more, not even once again, though it would listen.
TEST_F(FaultTest, HangUpLosesTheLinkAndEndsTheExchangeAtOnce)
{
    phone->Inject(Fault(FaultKind::HangUp).For("getcount"));
    EXPECT_TRUE(IsErrorObject(Data::GetCount(Type::ContactCards).Transfer()));
    EXPECT_TRUE(Data::DeviceRequest::LinkLost());
    // What is written still reaches the telephone: the next request it hears is this one.
    const Data::GetCount next(Type::Pictures);
    const std::string frame = Data::USBPacket(&next).Serialize();
    ASSERT_GT(UsbPort::WriteToUsb(frame.data(), static_cast<unsigned>(frame.size())), 0u);
    ASSERT_TRUE(phone->WaitForRequests(2, 5s));
    const std::vector<json::Object> heard = phone->Requests();
    EXPECT_EQ(TextOf(heard[1], "type"), "47");
}

TEST_F(FaultTest, DropOutAfterFramesLeavesNoDevice)
{
    phone->UnplugAfterFrames(2);
    EXPECT_FALSE(IsErrorObject(Data::GetCount(Type::ContactCards).Transfer()));
    EXPECT_TRUE(IsErrorObject(Data::GetCount(Type::ContactCards).Transfer()));
    EXPECT_TRUE(phone->WaitUntilUnplugged(5s));
    EXPECT_FALSE(phone->IsPlugged());
    EXPECT_TRUE(DeviceInterface::ListDevicePaths().empty());
    EXPECT_FALSE(UsbPort::DeviceChange());
    // Plugged in again, it answers as before.
    phone->Plug();
    ASSERT_TRUE(UsbPort::DeviceChange());
    EXPECT_EQ(NumberOf(DataOf(Data::GetCount(Type::ContactCards).Transfer()), "count"), 300);
}

TEST_F(FaultTest, SilencedUploadFrameIsTakenWhenSentAgainAfterAReset)
{
    phone->Inject(Fault(FaultKind::Silence).For("upload"));
    Data::Creator creator(Type::Pictures);
    creator.name = L"x.jpg";
    ASSERT_EQ(NumberOf(creator.Transfer(), "return_code"), 0);
    Data::USBPacket packet;
    std::memcpy(packet.type, "0001", 4);
    packet.payload = std::string(1948, 'a');
    packet.follow = true;
    const std::string first = packet.Serialize();
    ASSERT_GT(UsbPort::WriteToUsb(first.data(), static_cast<unsigned>(first.size())), 0u);
    char answer[1948];
    // Silence: the program would reset the link after 35 s and send the frame again.
    EXPECT_EQ(UsbPort::ReadFromUsb(answer, sizeof answer), 0u);
    ASSERT_TRUE(UsbPort::Reset());
    ASSERT_GT(UsbPort::WriteToUsb(first.data(), static_cast<unsigned>(first.size())), 0u);
    EXPECT_EQ(std::string(answer, UsbPort::ReadFromUsb(answer, sizeof answer)), "ok");
    packet.payload = "b";
    packet.follow = false;
    const std::string last = packet.Serialize();
    ASSERT_GT(UsbPort::WriteToUsb(last.data(), static_cast<unsigned>(last.size())), 0u);
    EXPECT_EQ(NumberOf(DataOf(Data::GetCount(Type::Pictures).Transfer()), "count"), 5);
    const std::vector<Standin::MediaItem> pictures = phone->Store().Media(Standin::MediaKind::Picture);
    const auto item = std::find_if(pictures.begin(), pictures.end(), [](const auto& p) { return p.name == "x.jpg"; });
    ASSERT_NE(item, pictures.end());
    EXPECT_EQ(item->size, 1949);
}

} // namespace
} // namespace StandinTest
