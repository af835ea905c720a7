#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "json/Elements.h"
#include "protocol/ProtocolItem.h"
#include "protocol/USBPacket.h"

namespace Data {

// Raw-reply flag: set by the serialisation of a request whose reply is a file's bytes rather
// than JSON, cleared by every other request. Touched only by the thread that runs exchanges.
extern int s_rawReply_;

// One synchronous exchange with the telephone: the request's JSON text goes out in frames,
// the reply frames are joined, parsed and checked against the request's session number.
class DeviceRequest : public Request {
public:
    // Bounds of one received message; past either the message is dropped and the exchange fails.
    // The largest real reply is a recording in raw mode: 32 MiB hold three hours of call even at
    // the highest narrowband Speex rate (24.6 kbit/s), five at the common 15 kbit/s. A JSON reply
    // of that size can already take some 700 MB once parsed, so no higher.
    static constexpr std::size_t MaxMessageBytes = 32 * 1024 * 1024;
    // A message of MaxMessageBytes in full frames. Empty frames cost no memory but a read, an
    // acknowledgement and their log lines each, so a flood of them ends here too.
    static constexpr std::size_t MaxMessageFrames =
        (MaxMessageBytes + USBPacket::MaxPayloadLength - 1) / USBPacket::MaxPayloadLength;

    // The most items of one kind that a count from the telephone may announce. A desk telephone
    // keeps a few thousand cards or calls; a hundred thousand is far above any of them, and even
    // that many are read in windows of five within minutes. A larger count is a failed read, so a
    // telephone that inflates its count cannot hold the device thread for hours.
    static constexpr int MaxListedCount = 100000;

    // Answers passed over while another was awaited are the telephone's late word on requests
    // given up on. They are kept by session, so that the task that sent a request can still learn
    // what became of it; at most this many, the oldest sessions going first. An exchange passes
    // over at most 64 while it awaits its answer, and a task asks after each of its exchanges.
    static constexpr std::size_t MaxLateAnswers = 128;
    // How long a task that changed the telephone's data waits at its end for the answers still
    // owed to requests it gave up on. A telephone that stops for a while (busy storing, or a
    // stopped process) answers everything in order when it goes on. Each request given up on has
    // already waited two reads of 3 s; the end of the task gives the telephone as long as an
    // upload gives an unanswered frame before it takes the telephone for stopped: 35 s.
    static constexpr std::chrono::milliseconds LateAnswerWait{35000};

    // Whether a result of Transfer is the error object: the exchange got no answer of its own.
    static bool IsErrorObject(const json::Object& result);
    // The late answer to the request with this session, without its "data" (no one reads a
    // window late); nothing when none came. Forgotten when another telephone is attached.
    static std::optional<json::Object> LateAnswer(int session);
    // Reads the answers the telephone still owes and keeps them as late answers, until the
    // answer to `session` has come, nothing more is owed, the link is lost or `deadline` has
    // passed (by at most one read's wait of 3 s).
    static void AwaitLateAnswer(int session, std::chrono::steady_clock::time_point deadline);

    // True when no exchange can reach the telephone now: the link is closed, or the telephone
    // hung up its pipes. Never waits; work that goes window by window asks it before each window.
    static bool LinkLost();

    // Takes the next session number of the process (500001 first).
    explicit DeviceRequest(unsigned waitFactor = 1);
    // Copies keep the session number of their source.
    DeviceRequest(const DeviceRequest& other) = default;
    DeviceRequest& operator=(const DeviceRequest& other) = default;
    ~DeviceRequest() override = default;

    // The parsed reply, or an object holding only "error" (empty string) when the exchange fails.
    // Answers with an older session than this request's are late answers to earlier requests:
    // they are kept aside (LateAnswer) and the reading goes on.
    json::Object Transfer() override;
    // The same; the reply's bytes are also appended to `raw`. In raw-reply mode they are appended
    // only when the message came whole (its last frame closed it), and the result is then empty;
    // otherwise nothing is appended and the result is the error object, or the telephone's
    // refusal (a JSON object with this request's session).
    json::Object Transfer(std::string& raw);

    // Sends one message text in frames of at most 1948 payload bytes, waiting before every
    // frame after the first for the telephone's acknowledgement. True when every frame went out.
    bool Send(const std::string& text) const;
    // Sends the bytes of a whole frame as one message.
    bool Send(const USBPacket& packet) const;
    // Reads one message, acknowledging every frame that announces more; "" when nothing came or
    // the message passed its bounds.
    std::string Receive() const;
    // Reads until a frame whose count field is above zero; "" after 20 × waitFactor empty reads.
    std::string ReceiveFile() const;

    int session = 0;
    unsigned waitFactor = 1;

private:
    friend struct USBPacket;

    // The request's JSON text; a bare request has none.
    virtual std::string serialize_() const;

    static std::atomic<int> MinSession;
};

} // namespace Data
