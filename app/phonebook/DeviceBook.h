#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/phonebook/TransferPlan.h"
#include "json/Elements.h"
#include "protocol/Contact.h"
#include "protocol/DeviceRequest.h"
#include "protocol/InnerContact.h"
#include "protocol/ProtocolConstants.h"
#include "protocol/Requests.h"

// The telephone's side of the phone-book transfers: its counts, reading a book window by
// window and sending records in batches. Runs on the device thread.
namespace DeviceBook {

// The number of records of a resource type on the telephone; nothing when its reply has no
// "data" object or the count is negative or beyond Data::DeviceRequest::MaxListedCount. A
// missing "count" reads as 0.
std::optional<int> GetCount(int type);

// The "children" of a reply's "data", none when missing; throws json::Exception when "data"
// is not an object or "children" not an array.
const json::Array& ChildrenOf(const json::Object& reply);

// "其中 11 到 20 条记录同步失败。"
std::wstring BatchFailed(const TransferPlan::Span& batch);

// What the callers hear while a book is read.
struct ReadEvents {
    std::function<void(const TransferPlan::Span&)> windowStarts;
    // The window's reply had no "data"; the other windows are still read.
    std::function<void(const TransferPlan::Span&)> windowFailed;
    // Records read so far, after each window.
    std::function<void(int)> progress;
};

// Reads `count` records of resource `type` in windows of `window`. Nothing when the link to the
// telephone is lost, the last window included: no window is asked for after that. A child that
// lacks a key throws json::Exception.
template <class Record>
std::optional<std::vector<Record>> Read(int type, int count, int window, Record (*fromJson)(const json::Object&),
                                        const ReadEvents& events)
{
    std::vector<Record> records;
    // Window by window: the count is the telephone's word, and no list of windows is made for it.
    for (long long first = 1; first <= count; first += window) {
        if (Data::DeviceRequest::LinkLost())
            return std::nullopt;
        const TransferPlan::Span span = TransferPlan::WindowFrom(first, count, window);
        events.windowStarts(span);
        Data::Query query(type, span.first - 1, span.last - 1);
        const json::Object reply = query.Transfer();
        if (reply.Find(Data::Key::Data) == reply.End()) {
            if (Data::DeviceRequest::LinkLost())
                return std::nullopt;
            events.windowFailed(span);
            continue;
        }
        for (const json::UnknownElement& child : ChildrenOf(reply))
            records.push_back(fromJson(child.As<json::Object>()));
        events.progress(static_cast<int>(records.size()));
    }
    return records;
}

inline void AppendBatch(Data::SyncContact& request, const std::vector<Data::CardInfo>& cards)
{
    request.AppendCard(cards);
}

inline void AppendBatch(Data::SyncInnerContact& request, const std::vector<Data::InnerContactInfo>& entries)
{
    request.AppendContact(entries);
}

// What a sync did: the records the telephone took, and whether it stopped on a lost link.
struct SendResult {
    int taken = 0;
    bool linkLost = false;
};

// What the callers hear while a book is sent.
struct SendEvents {
    // The number of records the telephone took so far, whenever it grows.
    std::function<void(int)> taken;
    // The telephone is given time for answers it still owes; may be left empty.
    std::function<void()> awaiting = {};
};

// One batch sent: the reply of its exchange and the session it went with.
struct BatchReply {
    json::Object reply;
    int session = 0;
};

// Sends `total` records in batches of ten through `send`, which sends one batch (its span, and
// whether it replaces the telephone's book) and returns its reply; the first batch resets the
// book when `reset` is set; no records send nothing. A refused batch adds its problem and the
// others still go, except after a refused first batch of a reset: the rest would then be added
// to the old book, so nothing more is sent and the whole range is reported. A batch whose
// exchange got no answer may still be answered late: its answer is taken whenever it comes
// during the sync, and at the end the telephone is given up to `lateWait` for the answers still
// owed; the first batch of a reset waits for its answer at once, since the rest goes to whichever
// book that answer leaves. Only a batch the telephone never took is reported. When the link is
// lost, before a batch or during it, nothing more is asked for and the records not sent are
// reported as one range.
SendResult SendBatches(int total, bool reset,
                       const std::function<BatchReply(const TransferPlan::Span& batch, bool resets)>& send,
                       const SendEvents& events, std::vector<std::wstring>& problems,
                       std::chrono::milliseconds lateWait);

// SendBatches of these records, as sync requests of their kind.
template <class Request, class Record>
SendResult Send(const std::vector<Record>& records, bool reset, const SendEvents& events,
                std::vector<std::wstring>& problems,
                std::chrono::milliseconds lateWait = Data::DeviceRequest::LateAnswerWait)
{
    const auto send = [&records](const TransferPlan::Span& batch, bool resets) {
        Request request(resets);
        AppendBatch(request, std::vector<Record>(records.begin() + (batch.first - 1), records.begin() + batch.last));
        return BatchReply{request.Transfer(), request.session};
    };
    return SendBatches(static_cast<int>(records.size()), reset, send, events, problems, lateWait);
}

} // namespace DeviceBook
