#include "protocol/DeviceRequest.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cxxabi.h>
#include <limits>
#include <map>
#include <optional>
#include <thread>
#include <vector>

#include "json/Reader.h"
#include "protocol/ProtocolConstants.h"
#include "protocol/Requests.h"
#include "protocol/USBPacket.h"
#include "usb/UsbPort.h"
#include "util/StringOp.h"

namespace Data {

int s_rawReply_ = 0;

std::atomic<int> DeviceRequest::MinSession{500000};

namespace {

constexpr int WriteAttempts = 10;
constexpr auto WritePause = std::chrono::milliseconds(500);
constexpr unsigned ReadBufferSize = 2048;
// Announces to the telephone that the next frame of its message may come.
const std::string Acknowledgement = "{";
constexpr unsigned EmptyReadsPerWaitFactor = 20;
// A telephone that stalled answers everything that piled up meanwhile: two sends of each exchange
// it missed. More stale answers than this in one exchange are a flood, and the exchange fails.
constexpr int MaxStaleAnswers = 64;

// Thrown inside the exchange when a message passes its bounds; the exchange ends there.
struct MessageCut {};
constexpr const char* CutTag = "--message cut--";
constexpr const char* StaleTag = "--stale answer--";

// Answers the telephone may still send to requests given up on: every request that went out owes
// one, every whole message read as an answer pays one. The telephone answers in order, so while
// some are owed the next messages may be theirs. Touched only by the thread that runs exchanges.
int s_answersOwed = 0;
// The attachment of the telephone that owes them (UsbPort::Attachments).
unsigned s_owedBy = 0;
// Answers passed over, by session (DeviceRequest::LateAnswer); of the telephone of s_owedBy.
std::map<int, json::Object> s_lateAnswers;

// One message from the telephone: the joined payloads of its frames.
struct Message {
    std::string bytes;
    bool closed = false; // its last frame announced no more
    bool garbled = false; // it ended on a record that is no frame

    // The telephone is done with it; a message that ended in silence may still go on.
    bool Over() const { return closed || garbled; }
};

// A message read while waiting for an answer, with its JSON form when it is a JSON object.
struct Answer {
    Message message;
    std::optional<json::Object> object;
};

enum class Mode { Json, Raw };

bool WriteFrame(const std::string& frame)
{
    for (int attempt = 0; attempt < WriteAttempts; ++attempt) {
        if (UsbPort::WriteToUsb(frame.data(), static_cast<unsigned>(frame.size())) != 0)
            return true;
        // A lost link takes nothing however long it is given.
        if (DeviceRequest::LinkLost())
            return false;
        std::this_thread::sleep_for(WritePause);
    }
    return false;
}

std::string ReadOnce(char (&buffer)[ReadBufferSize])
{
    const unsigned count = std::min(UsbPort::ReadFromUsb(buffer, ReadBufferSize), ReadBufferSize);
    return std::string(buffer, count);
}

// The session an answer carries, truncated toward zero (500001.7 answers 500001); none when it
// carries no number. NaN and infinities never equal a request's session.
std::optional<double> SessionOf(const json::Object& answer)
{
    const auto found = answer.Find(Key::Session);
    if (found == answer.End() || !found->element.Is<json::Number>())
        return std::nullopt;
    return std::trunc(found->element.As<json::Number>().Value());
}

bool Answers(const json::Object& answer, int session)
{
    return SessionOf(answer) == static_cast<double>(session);
}

std::optional<json::Object> ParseObject(const std::string& bytes)
{
    try {
        json::Object object;
        json::Reader::Read(object, bytes);
        return object;
    } catch (const json::Exception&) {
        return std::nullopt;
    }
}

// Only a text that starts like an object is worth parsing among a recording's bytes.
bool StartsLikeObject(const std::string& bytes)
{
    const std::size_t first = bytes.find_first_not_of(" \t\r\n");
    return first != std::string::npos && bytes[first] == '{';
}

void PayOneAnswer()
{
    s_answersOwed = std::max(s_answersOwed - 1, 0);
}

// A telephone attached since the answers were asked of another owes none of them, and what
// the other said late is no word of this one.
void ForgetAnswersOfAnEarlierTelephone()
{
    const unsigned attachment = UsbPort::Attachments();
    if (attachment != s_owedBy) {
        s_owedBy = attachment;
        s_answersOwed = 0;
        s_lateAnswers.clear();
    }
}

// Keeps an answer passed over for the task that sent its request. The first answer to a
// session stands: the answer to a resend repeats it.
void KeepLateAnswer(double session, json::Object answer)
{
    if (session < std::numeric_limits<int>::min() || session > std::numeric_limits<int>::max())
        return;
    const auto data = answer.Find(Key::Data);
    if (data != answer.End())
        answer.Erase(data);
    s_lateAnswers.emplace(static_cast<int>(session), std::move(answer));
    if (s_lateAnswers.size() > DeviceRequest::MaxLateAnswers)
        s_lateAnswers.erase(s_lateAnswers.begin());
}

json::Object ErrorObject()
{
    json::Object error;
    error[Key::Error] = json::String();
    return error;
}

Message ReceiveMessage();

// The telephone's go-ahead for the next frame of a request. An answer to an earlier request that
// comes first is never the go-ahead: it is dropped. False when nothing came.
bool ReceiveAcknowledgement()
{
    for (int stale = 0; stale <= MaxStaleAnswers; ++stale) {
        const Message message = ReceiveMessage();
        if (message.bytes.empty())
            return false;
        const std::optional<json::Object> answer =
            StartsLikeObject(message.bytes) ? ParseObject(message.bytes) : std::nullopt;
        const std::optional<double> session = answer ? SessionOf(*answer) : std::nullopt;
        if (!session)
            return true;
        PayOneAnswer();
        UsbPort::Log(StaleTag, "session:" + std::to_string(static_cast<long long>(*session)) + " awaited:go-ahead");
        KeepLateAnswer(*session, std::move(*answer));
    }
    return false;
}

// Send and Receive without their guard: a message cut while waiting for an acknowledgement ends
// the whole exchange.
bool SendText(const std::string& text)
{
    const std::vector<std::string> pieces = Util::Text::StringOp::Split(text, USBPacket::MaxPayloadLength);
    USBPacket packet;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0 && !ReceiveAcknowledgement())
            return false;
        packet.payload = pieces[i];
        packet.follow = i + 1 < pieces.size();
        if (!WriteFrame(packet.Serialize()))
            return false;
    }
    return true;
}

[[noreturn]] void CutMessage(std::size_t frames, std::size_t bytes, char (&buffer)[ReadBufferSize])
{
    UsbPort::Log(CutTag, "frames:" + std::to_string(frames) + " bytes:" + std::to_string(bytes));
    // Unacknowledged, the telephone has nothing more to send; what it sent all the same is
    // dropped here rather than read as the next reply.
    for (std::size_t dropped = 0; dropped < DeviceRequest::MaxMessageFrames; ++dropped) {
        if (ReadOnce(buffer).empty())
            break;
    }
    throw MessageCut{};
}

Message ReceiveMessage()
{
    Message message;
    std::size_t frames = 0;
    char buffer[ReadBufferSize];
    for (;;) {
        const std::string frame = ReadOnce(buffer);
        if (frame.empty())
            break;
        const auto packet = USBPacket::Parse(frame);
        if (!packet) {
            message.garbled = true;
            break;
        }
        message.bytes += packet->payload;
        ++frames;
        if (message.bytes.size() > DeviceRequest::MaxMessageBytes ||
            (packet->follow && frames >= DeviceRequest::MaxMessageFrames))
            CutMessage(frames, message.bytes.size(), buffer);
        if (!packet->follow) {
            message.closed = true;
            break;
        }
        SendText(Acknowledgement);
    }
    return message;
}

// One request and its answer: sent, read, and sent once more when nothing came. Answers to
// earlier requests that come first are dropped, so a late answer never shifts later exchanges.
class Conversation {
public:
    Conversation(const std::string& text, int session, Mode mode) : text_(text), session_(session), mode_(mode) {}

    Answer Run()
    {
        Send();
        Answer answer = Await();
        if (answer.message.bytes.empty() && !flooded_ && !DeviceRequest::LinkLost()) {
            Send();
            answer = Await();
        }
        // The telephone answers in order: what was asked before has been answered or never will be.
        if (answer.object && Answers(*answer.object, session_))
            s_answersOwed = std::max(sends_ - 1, 0);
        return answer;
    }

private:
    void Send()
    {
        if (SendText(text_)) {
            ++sends_;
            ++s_answersOwed;
        }
    }

    Answer Await()
    {
        for (;;) {
            Answer answer{ReceiveMessage(), std::nullopt};
            // Owed to an earlier request, when any is still owed.
            const bool earlier = answer.message.closed && earlierOwed_ > 0;
            if (answer.message.Over()) {
                PayOneAnswer();
                earlierOwed_ = std::max(earlierOwed_ - 1, 0);
            }
            if (answer.message.bytes.empty())
                return answer;
            if (mode_ == Mode::Json || StartsLikeObject(answer.message.bytes))
                answer.object = ParseObject(answer.message.bytes);
            if (!IsStale(answer, earlier))
                return answer;
            if (answer.object) {
                const double session = *SessionOf(*answer.object);
                KeepLateAnswer(session, std::move(*answer.object));
            }
            if (++stale_ > MaxStaleAnswers) {
                flooded_ = true;
                return {};
            }
        }
    }

    // An answer with an older session is stale. So is a message that is not JSON while a JSON
    // answer is awaited and an earlier one is owed: a late recording.
    bool IsStale(const Answer& answer, bool earlier) const
    {
        const std::string awaited = " awaited:" + std::to_string(session_);
        if (answer.object) {
            const std::optional<double> session = SessionOf(*answer.object);
            if (!session || *session >= session_)
                return false;
            UsbPort::Log(StaleTag, "session:" + std::to_string(static_cast<long long>(*session)) + awaited);
            return true;
        }
        if (mode_ != Mode::Json || !earlier)
            return false;
        UsbPort::Log(StaleTag, "bytes:" + std::to_string(answer.message.bytes.size()) + awaited);
        return true;
    }

    const std::string& text_;
    const int session_;
    const Mode mode_;
    int sends_ = 0;
    int earlierOwed_ = s_answersOwed;
    int stale_ = 0;
    bool flooded_ = false;
};

// A raw answer carries no session, so it can only be taken for the request's own while nothing
// else is owed. Asks for something whose answer carries its session: what comes before it is stale.
void SettleLink()
{
    GetCount probe(ResourceType::CallRecords);
    probe.Transfer();
}

} // namespace

USBPacket::USBPacket(const DeviceRequest* request) : payload(request->serialize_())
{
    length = static_cast<int>(payload.size());
}

bool DeviceRequest::LinkLost()
{
    return !UsbPort::IsOpen() || UsbPort::IsLinkLost();
}

bool DeviceRequest::IsErrorObject(const json::Object& result)
{
    return result.Size() == 1 && result.Find(Key::Error) != result.End();
}

std::optional<json::Object> DeviceRequest::LateAnswer(int session)
{
    ForgetAnswersOfAnEarlierTelephone();
    const auto found = s_lateAnswers.find(session);
    if (found == s_lateAnswers.end())
        return std::nullopt;
    return found->second;
}

void DeviceRequest::AwaitLateAnswer(int session, std::chrono::steady_clock::time_point deadline)
{
    try {
        ForgetAnswersOfAnEarlierTelephone();
        while (s_answersOwed > 0 && !s_lateAnswers.contains(session) && !LinkLost() &&
               std::chrono::steady_clock::now() < deadline) {
            const Message message = ReceiveMessage();
            if (message.Over())
                PayOneAnswer();
            std::optional<json::Object> answer =
                StartsLikeObject(message.bytes) ? ParseObject(message.bytes) : std::nullopt;
            const std::optional<double> answered = answer ? SessionOf(*answer) : std::nullopt;
            if (!answered)
                continue;
            UsbPort::Log(StaleTag, "session:" + std::to_string(static_cast<long long>(*answered)) + " awaited:late");
            KeepLateAnswer(*answered, std::move(*answer));
        }
    } catch (abi::__forced_unwind&) {
        throw; // a cancelled thread must finish unwinding
    } catch (...) {
        // A message past its bounds ends the wait; what came before it is kept.
    }
}

DeviceRequest::DeviceRequest(unsigned waitFactor) : session(++MinSession), waitFactor(waitFactor)
{}

std::string DeviceRequest::serialize_() const
{
    return {};
}

json::Object DeviceRequest::Transfer()
{
    std::string raw;
    return Transfer(raw);
}

json::Object DeviceRequest::Transfer(std::string& raw)
{
    try {
        ForgetAnswersOfAnEarlierTelephone();
        const std::string text = serialize_();
        const Mode mode = s_rawReply_ ? Mode::Raw : Mode::Json;
        if (mode == Mode::Raw && s_answersOwed > 0) {
            SettleLink();
            s_rawReply_ = 1; // the settling request cleared it
            if (s_answersOwed > 0)
                return ErrorObject();
        }
        Answer answer = Conversation(text, session, mode).Run();
        if (mode == Mode::Raw) {
            // A recording is never a JSON object carrying a session: that is the telephone's refusal.
            if (answer.object && SessionOf(*answer.object))
                return Answers(*answer.object, session) ? std::move(*answer.object) : ErrorObject();
            // Only a message whose last frame closed it is the whole file.
            if (!answer.message.closed)
                return ErrorObject();
            raw += answer.message.bytes;
            return {};
        }
        raw += answer.message.bytes;
        if (!answer.object || !Answers(*answer.object, session))
            return ErrorObject();
        return std::move(*answer.object);
    } catch (abi::__forced_unwind&) {
        throw; // a cancelled thread must finish unwinding
    } catch (...) {
        return ErrorObject();
    }
}

bool DeviceRequest::Send(const std::string& text) const
{
    try {
        return SendText(text);
    } catch (const MessageCut&) {
        return false;
    }
}

bool DeviceRequest::Send(const USBPacket& packet) const
{
    return Send(packet.Serialize());
}

std::string DeviceRequest::Receive() const
{
    try {
        return ReceiveMessage().bytes;
    } catch (const MessageCut&) {
        return {};
    }
}

std::string DeviceRequest::ReceiveFile() const
{
    char buffer[ReadBufferSize];
    unsigned emptyReads = 0;
    for (;;) {
        const std::string bytes = ReadOnce(buffer);
        if (bytes.empty()) {
            if (++emptyReads >= waitFactor * EmptyReadsPerWaitFactor)
                return {};
            continue;
        }
        emptyReads = 0;
        const std::string text = bytes.substr(0, bytes.find('\0'));
        if (USBPacket::GetCount(text) > 0)
            return text;
    }
}

} // namespace Data
