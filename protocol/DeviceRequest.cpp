#include "protocol/DeviceRequest.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cxxabi.h>
#include <thread>
#include <vector>

#include "json/Reader.h"
#include "protocol/ProtocolConstants.h"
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

// Thrown inside Transfer when the reply does not answer this request.
struct SessionMismatch {};
// Thrown inside the exchange when a message passes its bounds; the exchange ends there.
struct MessageCut {};
constexpr const char* CutTag = "--message cut--";

bool WriteFrame(const std::string& frame)
{
    for (int attempt = 0; attempt < WriteAttempts; ++attempt) {
        if (UsbPort::WriteToUsb(frame.data(), static_cast<unsigned>(frame.size())) != 0)
            return true;
        std::this_thread::sleep_for(WritePause);
    }
    return false;
}

std::string ReadOnce(char (&buffer)[ReadBufferSize])
{
    const unsigned count = std::min(UsbPort::ReadFromUsb(buffer, ReadBufferSize), ReadBufferSize);
    return std::string(buffer, count);
}

bool AnswersSession(const json::Object& reply, int session)
{
    const auto found = reply.Find(Key::Session);
    if (found == reply.End() || !found->element.Is<json::Number>())
        return false;
    // Compared after truncation toward zero, so 500001.7 answers 500001; NaN and infinities never match.
    return std::trunc(found->element.As<json::Number>().Value()) == static_cast<double>(session);
}

json::Object ErrorObject()
{
    json::Object error;
    error[Key::Error] = json::String();
    return error;
}

std::string ReceiveMessage();

// Send and Receive without their guard: a message cut while waiting for an acknowledgement ends
// the whole exchange.
bool SendText(const std::string& text)
{
    const std::vector<std::string> pieces = Util::Text::StringOp::Split(text, USBPacket::MaxPayloadLength);
    USBPacket packet;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0 && ReceiveMessage().empty())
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

std::string ReceiveMessage()
{
    std::string message;
    std::size_t frames = 0;
    char buffer[ReadBufferSize];
    for (;;) {
        const std::string frame = ReadOnce(buffer);
        if (frame.empty())
            break;
        const auto packet = USBPacket::Parse(frame);
        if (!packet)
            break;
        message += packet->payload;
        ++frames;
        if (message.size() > DeviceRequest::MaxMessageBytes ||
            (packet->follow && frames >= DeviceRequest::MaxMessageFrames))
            CutMessage(frames, message.size(), buffer);
        if (!packet->follow)
            break;
        SendText(Acknowledgement);
    }
    return message;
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
        const std::string text = serialize_();
        SendText(text);
        std::string reply = ReceiveMessage();
        if (reply.empty()) {
            SendText(text);
            reply = ReceiveMessage();
        }
        raw += reply;
        if (s_rawReply_)
            return {};
        json::Object result;
        json::Reader::Read(result, reply);
        if (!AnswersSession(result, session))
            throw SessionMismatch{};
        return result;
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
        return ReceiveMessage();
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
