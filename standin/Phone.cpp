#include "standin/Phone.h"

#include <cstdio>
#include <ctime>
#include <sstream>

#include "json/Reader.h"
#include "protocol/Envelope.h"
#include "protocol/ProtocolConstants.h"
#include "protocol/USBPacket.h"
#include "standin/AnswerMemory.h"
#include "standin/DeviceEndpoint.h"
#include "standin/Encoding.h"
#include "standin/RecordJson.h"

namespace Standin {
namespace {

using namespace std::chrono_literals;

constexpr auto FrameTimeout = 5000ms; // for the PC to take one frame
constexpr auto AckTimeout = 5000ms; // for the PC's "{" between the frames of an answer
// A TimedOut receive just starts another wait, so the loop checks for Woken at least this often.
constexpr auto ReceiveSlice = 1000ms;
// Faults for upload frames are looked up under this method name, so they can target uploads apart
// from requests.
const char* const UploadMethod = "upload";
const char* const UploadAccepted = "ok";
// Any answer but "repeat" lets the PC go on; this one says the frame was not kept.
const char* const UploadDiscarded = "discarded";
const char* const UploadRepeat = "repeat";
// An upload beyond this is not kept: the telephone's memory is small.
constexpr std::size_t MaxUploadBytes = 64u << 20;

// Returns local wall time as HH:MM:SS.mmm for the log prefix; the milliseconds are the epoch count
// modulo 1000, so 12:03:04 plus 250 ms gives "12:03:04.250". localtime_r is used because it fills
// the caller's tm rather than a shared one.
std::string Clock()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm parts{};
    localtime_r(&seconds, &parts);
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", parts.tm_hour, parts.tm_min, parts.tm_sec,
                  static_cast<int>(millis));
    return text;
}

std::string Number(double value)
{
    std::ostringstream out;
    // Fifteen significant digits keep whole session numbers exact: 123456789 prints as 123456789,
    // where the default six digits would give 1.23457e+08.
    out.precision(15);
    out << value;
    return out.str();
}

// The request on one line: its envelope and the body values that matter.
std::string Describe(const json::Object& request)
{
    // Example: method "list", type 2, session 7 and data {"first":0,"name":"a","ids":[1,2]} give:
    // list type=2 session=7 first=0 name="a" ids=[2]. Members of other kinds, such as nested
    // objects, are left out, and id appears only for recordings.
    const RequestHead head = ReadHead(request);
    std::string line = head.method.empty() ? "(no method)" : head.method;
    line += " type=" + std::to_string(head.type);
    if (head.session)
        line += " session=" + Number(*head.session);
    if (head.type == Data::ResourceType::Recordings)
        line += " id=" + std::to_string(RecordJson::IntOr(request, Data::Key::Id, 0));
    const auto data = request.Find(Data::Key::Data);
    if (data == request.End() || !data->element.Is<json::Object>())
        return line;
    for (const json::Object::Member& member : data->element.As<json::Object>()) {
        if (member.element.Is<json::Number>())
            line += " " + member.name + "=" + Number(member.element.As<json::Number>().Value());
        else if (member.element.Is<json::String>())
            line += " " + member.name + "=\"" + Utf8(member.element.As<json::String>().Value()) + "\"";
        else if (member.element.Is<json::Array>())
            line += " " + member.name + "=[" + std::to_string(member.element.As<json::Array>().Size()) + "]";
    }
    return line;
}

// Puts `announced` in place of the count an answer carries; the summary's note, or "" when the
// answer carries no count.
std::string InflateCount(json::Object& reply, long long announced)
{
    // Example: announced 500 on a reply whose data holds count 3 sets count to 500 and returns "
    // [count says 500]". The listed items stay as they were.
    const auto data = reply.Find(Data::Key::Data);
    if (data == reply.End() || !data->element.Is<json::Object>())
        return "";
    json::Object& body = data->element.As<json::Object>();
    if (body.Find(Data::Key::Count) == body.End())
        return "";
    body[Data::Key::Count] = json::Number(static_cast<double>(announced));
    return " [count says " + std::to_string(announced) + "]";
}

// What the faults do to an answer, for the log line.
std::string Notes(const FaultHits& hits)
{
    // Notes are appended in a fixed order, so a line with several faults always reads the same
    // way.
    std::string notes;
    if (hits.brokenFrame)
        notes += " [broken frame]";
    if (hits.brokenJson)
        notes += " [broken JSON]";
    if (hits.delayMs > 0)
        notes += " [slow " + std::to_string(hits.delayMs) + " ms]";
    if (hits.stallMs > 0)
        notes += " [stall " + std::to_string(hits.stallMs) + " ms after " + std::to_string(hits.stallAfterFrames) +
            " frames]";
    if (hits.cutAfterFrames)
        notes += " [cut after " + std::to_string(*hits.cutAfterFrames) + " frames]";
    return notes;
}

} // namespace

// The telephone's side of one plugged-in period, run by the thread.
struct Phone::Session {
    Phone& phone;
    DeviceEndpoint& endpoint;
    // Built over the phone's store, so answers read and change the same data that Phone::Store
    // exposes.
    RequestHandler handler;
    std::string message; // frames of the request being received
    std::optional<PendingUpload> upload; // announced by a Creator
    std::optional<std::string> pending; // a frame read while waiting for an acknowledgement
    // Remembered answers to Create and Destroy, keyed by session number and exact request text.
    AnswerMemory answers;
    std::size_t connections = 0; // of the PC, when `answers` was last looked at
    // Set when CountFrame calls for a drop-out; it ends Loop and makes Run release the endpoint
    // itself.
    bool dropOut = false;

    Session(Phone& owner, DeviceEndpoint& device) : phone(owner), endpoint(device), handler(owner.store_) {}

    void Loop()
    {
        while (!dropOut) {
            std::string record;
            // A frame kept in pending has already passed CountFrame in WaitForAcknowledgement, so
            // it is handled without being counted twice.
            if (pending) {
                record = std::move(*pending);
                pending.reset();
            } else {
                const DeviceEndpoint::Wait wait = endpoint.Receive(record, ReceiveSlice);
                if (wait == DeviceEndpoint::Wait::Woken)
                    return;
                if (wait == DeviceEndpoint::Wait::TimedOut)
                    continue;
                // When CountFrame reports the drop-out, the frame just received is thrown away
                // unhandled.
                if (phone.faults_.CountFrame()) {
                    phone.Log("dropping out");
                    dropOut = true;
                    return;
                }
            }
            try {
                HandleRecord(record);
            } catch (const std::exception& error) {
                // Whatever went wrong with one frame, the telephone stays on the line.
                phone.Log(std::string("frame not handled: ") + error.what());
            }
        }
    }

    void HandleRecord(const std::string& record)
    {
        const std::unique_ptr<Data::USBPacket> frame = Data::USBPacket::Parse(record);
        if (!frame) {
            phone.Log("unreadable frame of " + std::to_string(record.size()) + " bytes");
            return;
        }
        // Upload frames bypass message assembly and do not touch the partial request in message.
        if (Data::USBPacket::MakeType(frame->type) == 1) {
            HandleUploadFrame(*frame);
            return;
        }
        message += frame->payload;
        // A frame that announces more is answered with a lone "{" so the PC sends the next. Only
        // the frame without follow completes the request.
        if (frame->follow) {
            SendMessage("{", FaultHits{});
            return;
        }
        // Moving and then clearing leaves message empty for the next request, whatever state the
        // moved-from string is in.
        std::string text = std::move(message);
        message.clear();
        HandleMessage(text);
    }

    void HandleMessage(const std::string& text)
    {
        json::Object request;
        try {
            json::Reader::Read(request, text);
        } catch (const json::Exception& error) {
            // A lone "{" is an acknowledgement that came late; nothing to answer.
            if (text != "{")
                phone.Log("unreadable request (" + std::string(error.what()) + ")");
            return;
        }
        {
            // Every parsed request is recorded, even those left unanswered, so Requests and
            // WaitForRequests show what the PC sent rather than what it got back.
            std::lock_guard lock(phone.mutex_);
            phone.requests_.push_back(request);
        }
        phone.changed_.notify_all();
        // Any complete request ends a pending upload, since its frames must come straight after
        // the Creator. The collected bytes are dropped without being stored.
        if (upload) {
            if (!upload->discard)
                phone.Log("upload of \"" + Utf8(upload->name) + "\" abandoned");
            upload.reset();
        }
        const RequestHead head = ReadHead(request);
        const std::string line = Describe(request);
        // Without a session number there is nothing to tie an answer to; no answer is sent and no
        // fault is taken.
        if (!head.session) {
            phone.Log(line + " -> no session, no answer");
            return;
        }
        // A new connection is a new run of the program, whose session numbers start again.
        if (endpoint.Connections() != connections) {
            answers.Forget();
            connections = endpoint.Connections();
        }
        // A repeated Create or Destroy gets its remembered answer with no faults and restores the
        // upload it announced. The PC can then resend upload frames without the item being created
        // twice.
        if (const AnswerMemory::Entry* again = answers.Find(*head.session, text)) {
            phone.Log(line + " -> answered again, not carried out twice");
            upload = again->upload;
            SendMessage(again->answer, FaultHits{});
            return;
        }
        // Faults are taken only after the memory check, so a resent request does not use up a
        // fault.
        const FaultHits hits = phone.faults_.Take(head.method, head.type);
        // Silence and hang-up store nothing in memory, so a repeat of this request is handled anew
        // and may meet the next fault.
        if (hits.silence) {
            phone.Log(line + " -> silent");
            return;
        }
        if (hits.hangUp) {
            phone.Log(line + " -> hangs up its answer pipe");
            endpoint.HangUpReaders();
            return;
        }
        if (hits.refuse) {
            phone.Log(line + " -> refused with return_code " + std::to_string(hits.code));
            const std::string refusal =
                Data::Envelope::Write(RequestHandler::Refusal(*head.session, head.type, hits.code, hits.message));
            Remember(head, text, refusal, std::nullopt);
            SendMessage(refusal, hits);
            return;
        }
        Answer answer = handler.Handle(request);
        if (hits.count)
            answer.summary += InflateCount(answer.reply, *hits.count);
        phone.Log(line + " -> " + answer.summary + Notes(hits));
        // A raw answer goes out as the handler made it; otherwise the reply object is wrapped by
        // Envelope::Write.
        std::string reply = answer.raw ? std::move(*answer.raw) : Data::Envelope::Write(answer.reply);
        // Remembered before the cut below, so a repeat of this request gets the whole answer.
        Remember(head, text, reply, answer.upload);
        if (answer.upload)
            upload = std::move(answer.upload);
        // Halving drops the tail: a 300-byte reply goes out as its first 150 bytes. Raw answers
        // are never cut.
        if (hits.brokenJson && !answer.raw)
            reply.resize(reply.size() / 2);
        SendMessage(reply, hits);
    }

    // A request that changes the telephone is answered from memory when it comes again.
    void Remember(const RequestHead& head, const std::string& request, const std::string& reply,
                  const std::optional<PendingUpload>& pending)
    {
        if (head.method == Data::Method::Create || head.method == Data::Method::Destroy)
            answers.Remember({*head.session, request, reply, pending});
    }

    void HandleUploadFrame(const Data::USBPacket& frame)
    {
        // The fault type is that of the pending upload, or -1 when none is pending.
        const FaultHits hits = phone.faults_.Take(UploadMethod, upload ? upload->type : -1);
        if (hits.silence) {
            phone.Log("upload frame of " + std::to_string(frame.payload.size()) + " bytes -> silent");
            return;
        }
        // Only frames that announce more can be asked for again. The repeated frame's bytes are
        // not added, so the PC's resend is appended exactly once.
        if (frame.follow && phone.faults_.TakeRepeat()) {
            phone.Log("upload frame of " + std::to_string(frame.payload.size()) + " bytes -> repeat");
            Pause(hits.delayMs);
            endpoint.Send(UploadRepeat, FrameTimeout);
            return;
        }
        // A frame left unanswered would be sent again after every reset of the link, for ever.
        if (!upload) {
            phone.Log("upload frames without a Creator; not kept");
            // This otherwise empty upload marked discard swallows the rest of this run of frames
            // until its last one.
            upload.emplace().discard = true;
        } else if (!upload->discard && hits.refuse) {
            phone.Log("upload of \"" + Utf8(upload->name) + "\" refused; not kept");
            upload->discard = true;
            // Swapping with an empty string frees the buffer instead of just emptying it.
            std::string().swap(upload->bytes);
        } else if (!upload->discard && upload->bytes.size() + frame.payload.size() > MaxUploadBytes) {
            phone.Log("upload of \"" + Utf8(upload->name) + "\" too large; not kept");
            upload->discard = true;
            std::string().swap(upload->bytes);
        }
        if (!upload->discard)
            upload->bytes += frame.payload;
        // Frames with follow set are answered "ok" or "discarded"; the last frame gets no answer
        // and closes the upload.
        if (frame.follow) {
            Pause(hits.delayMs);
            endpoint.Send(upload->discard ? UploadDiscarded : UploadAccepted, FrameTimeout);
            return;
        }
        if (upload->discard) {
            phone.Log("upload ended; nothing stored");
        } else {
            const bool stored = phone.store_.StoreMedia(upload->kind, upload->name, upload->bytes);
            phone.Log("upload of \"" + Utf8(upload->name) + "\" " + std::to_string(upload->bytes.size()) +
                      " bytes -> " + (stored ? "stored" : "could not be stored"));
        }
        // The upload ends here whether it was stored, refused or discarded.
        upload.reset();
    }

    void Pause(int milliseconds)
    {
        // Sleeps in steps of at most 20 ms and stops early once the endpoint is woken, so Unplug
        // never waits out a whole delay or stall. Zero or negative milliseconds return at once.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (std::chrono::steady_clock::now() < until && !endpoint.IsWoken())
            std::this_thread::sleep_for(
                std::min<std::chrono::steady_clock::duration>(until - std::chrono::steady_clock::now(), 20ms));
    }

    // Sends a message in frames, waiting for the PC's acknowledgement after every frame that
    // announces more.
    void SendMessage(const std::string& text, const FaultHits& hits)
    {
        const std::size_t size = Data::USBPacket::MaxPayloadLength;
        // With a MaxPayloadLength of 100, a 250-byte text makes 3 frames of 100, 100 and 50 bytes.
        // An empty text still makes one empty frame.
        const std::size_t pieces = std::max<std::size_t>(1, (text.size() + size - 1) / size);
        // An answer of fewer frames than the stall waits for goes out whole before it.
        const std::size_t stallAt = std::min<std::size_t>(std::max(hits.stallAfterFrames, 0), pieces);
        Data::USBPacket packet;
        for (std::size_t i = 0; i < pieces; ++i) {
            // A cut at n sends frames 0 to n-1 and stops before frame n without telling the PC; a
            // cut at 0 sends nothing.
            if (hits.cutAfterFrames && static_cast<long long>(i) == *hits.cutAfterFrames) {
                phone.Log("answer cut after " + std::to_string(i) + " of " + std::to_string(pieces) + " frames");
                return;
            }
            // The stall comes before frame stallAt, after the acknowledgement of the frame before
            // it.
            if (hits.stallMs > 0 && i == stallAt)
                Stall(hits.stallMs);
            Pause(hits.delayMs);
            packet.payload = text.substr(i * size, size);
            packet.follow = i + 1 < pieces;
            std::string bytes = packet.Serialize();
            // Only the first byte of the first frame is overwritten, so its start no longer
            // matches what Serialize wrote.
            if (hits.brokenFrame && i == 0)
                bytes[0] = 'X';
            if (!endpoint.Send(bytes, FrameTimeout)) {
                phone.Log("the PC took no frame; answer dropped");
                return;
            }
            // Only frames with follow wait for "{"; the last frame ends the answer without one.
            if (packet.follow && !WaitForAcknowledgement())
                return;
        }
        // A stall placed at pieces happens after the whole answer has gone out.
        if (hits.stallMs > 0 && stallAt == pieces)
            Stall(hits.stallMs);
    }

    // Reads and answers nothing for a time, as a stopped process; then goes on.
    void Stall(int milliseconds)
    {
        Pause(milliseconds);
        phone.Log("going on after the stall");
    }

    bool WaitForAcknowledgement()
    {
        std::string record;
        const DeviceEndpoint::Wait wait = endpoint.Receive(record, AckTimeout);
        // Woken ends the answer without a log line, since Unplug is under way.
        if (wait != DeviceEndpoint::Wait::Record) {
            if (wait == DeviceEndpoint::Wait::TimedOut)
                phone.Log("no acknowledgement; answer dropped");
            return false;
        }
        // An acknowledgement counts toward a drop-out like any other received frame.
        if (phone.faults_.CountFrame()) {
            phone.Log("dropping out");
            dropOut = true;
            return false;
        }
        const std::unique_ptr<Data::USBPacket> frame = Data::USBPacket::Parse(record);
        // Only a type-0 frame whose payload is exactly "{" counts as the acknowledgement.
        if (frame && Data::USBPacket::MakeType(frame->type) == 0 && frame->payload == "{")
            return true;
        // Something else came: the PC has moved on. It is handled as the next frame.
        phone.Log("answer broken off by a new frame");
        // Loop takes pending before reading the endpoint again.
        pending = std::move(record);
        return false;
    }
};

// store_ is built from options_.dataFolder, which relies on options_ being declared before store_
// in Phone.h.
Phone::Phone(PhoneOptions options) : options_(std::move(options)), store_(options_.dataFolder)
{}

Phone::~Phone()
{
    // Unplug joins the thread, so the thread never outlives the Phone it uses.
    Unplug();
}

bool Phone::FillSample(const SampleOptions& options)
{
    return store_.Replace(MakeSample(options));
}

void Phone::SetLog(std::function<void(const std::string&)> sink)
{
    log_ = std::move(sink);
}

void Phone::Log(const std::string& line) const
{
    // With no sink set, the line is not even formatted.
    if (!log_)
        return;
    // Names come from outside: their control characters must not break the line.
    std::string text = Clock() + " " + line;
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < 0x20)
            c = ' ';
    }
    log_(text);
}

void Phone::Plug()
{
    std::unique_lock lock(mutex_);
    // A second Plug while plugged does nothing.
    if (endpoint_)
        return;
    if (thread_.joinable()) {
        // A drop-out ended the last period; its thread has finished.
        lock.unlock();
        thread_.join();
        lock.lock();
    }
    // If the endpoint cannot be made, the exception leaves endpoint_ empty, running_ unchanged and
    // no thread started.
    endpoint_ = std::make_unique<DeviceEndpoint>(options_.deviceName);
    running_ = true;
    DeviceEndpoint& endpoint = *endpoint_;
    Log("plugged in at " + endpoint.Path());
    // The thread works on the endpoint by reference; endpoint_ is reset either by this thread on a
    // drop-out or by Unplug only after the join.
    thread_ = std::thread([this, &endpoint] { Run(endpoint); });
}

void Phone::Run(DeviceEndpoint& endpoint)
{
    Session session(*this, endpoint);
    session.Loop();
    // On a drop-out no Unplug will follow, so the thread releases the endpoint itself.
    if (session.dropOut) {
        std::lock_guard lock(mutex_);
        endpoint_.reset();
    }
    {
        std::lock_guard lock(mutex_);
        // running_ is cleared last and waiters are then woken, so WaitUntilUnplugged returns only
        // after the session has fully ended.
        running_ = false;
    }
    changed_.notify_all();
}

void Phone::Unplug()
{
    {
        // Wake ends the Receive or Pause the thread is in. The join below runs outside the lock
        // because Run takes mutex_ before it ends.
        std::lock_guard lock(mutex_);
        if (endpoint_)
            endpoint_->Wake();
    }
    if (thread_.joinable())
        thread_.join();
    std::lock_guard lock(mutex_);
    // After a drop-out endpoint_ is already empty, so "unplugged" is logged only when this call
    // removed the device.
    if (endpoint_) {
        endpoint_.reset();
        Log("unplugged");
    }
}

bool Phone::IsPlugged() const
{
    std::lock_guard lock(mutex_);
    return endpoint_ != nullptr;
}

std::string Phone::DevicePath() const
{
    std::lock_guard lock(mutex_);
    return endpoint_ ? endpoint_->Path() : std::string();
}

std::vector<json::Object> Phone::Requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

bool Phone::WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mutex_);
    // Requests are never removed, so a count already reached returns true at once; false means the
    // timeout passed first.
    return changed_.wait_for(lock, timeout, [this, count] { return requests_.size() >= count; });
}

bool Phone::WaitUntilUnplugged(std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mutex_);
    // running_ is also false before the first Plug, so this returns true at once then.
    return changed_.wait_for(lock, timeout, [this] { return !running_; });
}

} // namespace Standin
