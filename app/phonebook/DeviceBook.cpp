/*
 * Talks to the telephone for the phone-book pages: it reads a resource's count, picks the children
 * out of a reply, words a failed batch and drives a sync batch by batch. SendBatches keeps two
 * lists of equal length, the verdict and the session of each batch sent, so a late answer, which
 * comes back with only its session, is matched to its batch by position. Answers still owed wait
 * in Data::UnansweredRequests until they are taken or awaited, and problems are written only once
 * every verdict is settled.
 */
#include "app/phonebook/DeviceBook.h"

#include <algorithm>

#include "app/phonebook/PhonebookTexts.h"
#include "protocol/Envelope.h"
#include "protocol/UnansweredRequests.h"
#include "util/StringOp.h"

namespace DeviceBook {
namespace {

// What became of a batch: the telephone's answer, in its exchange or late.
enum class Verdict { Taken, Refused, Unanswered };

// The error object of a failed exchange is no answer; an answer without "return_code" 0 is a
// refusal.
Verdict VerdictOf(const json::Object& reply)
{
    if (Data::DeviceRequest::IsErrorObject(reply))
        return Verdict::Unanswered;
    const auto code = reply.Find(Data::Key::ReturnCode);
    const bool taken =
        code != reply.End() && code->element.Is<json::Number>() && code->element.As<json::Number>().Value() == 0;
    return taken ? Verdict::Taken : Verdict::Refused;
}

} // namespace

std::optional<int> GetCount(int type)
{
    Data::GetCount request(type);
    const json::Object reply = request.Transfer();
    const auto data = reply.Find(Data::Key::Data);
    if (data == reply.End() || !data->element.Is<json::Object>())
        return std::nullopt;
    const json::Object& fields = data->element.As<json::Object>();
    const auto count = fields.Find(Data::Key::Count);
    if (count == fields.End() || !count->element.Is<json::Number>())
        return 0;
    const int value = Data::Envelope::TruncateToInt(count->element.As<json::Number>().Value());
    // No telephone holds that many; reading them would keep the device thread for hours.
    if (value < 0 || value > Data::DeviceRequest::MaxListedCount)
        return std::nullopt;
    return value;
}

const json::Array& ChildrenOf(const json::Object& reply)
{
    // Static, so the reference returned for a missing "children" stays valid after the call.
    static const json::Array none;
    const json::Object& data = reply[Data::Key::Data].As<json::Object>();
    const auto children = data.Find(Data::Key::Children);
    return children == data.End() ? none : children->element.As<json::Array>();
}

std::wstring BatchFailed(const TransferPlan::Span& batch)
{
    using namespace PhonebookText;
    // Plain decimal numbers: the batch {11, 20} gives the problem of the header's example.
    const auto decimal = [](int value) { return Util::Text::StringOp::FromInt(value, 0, 0); };
    return kBatchFrom + decimal(batch.first) + kBatchTo + decimal(batch.last) + kBatchFailed;
}

SendResult SendBatches(int total, bool reset,
                       const std::function<BatchReply(const TransferPlan::Span& batch, bool resets)>& send,
                       const SendEvents& events, std::vector<std::wstring>& problems,
                       std::chrono::milliseconds lateWait)
{
    const std::vector<TransferPlan::Span> batches = TransferPlan::Windows(total, TransferPlan::kSyncBatch);
    // Of the batches sent so far, in order.
    std::vector<Verdict> verdicts;
    // Kept in the order of `verdicts`: position i holds the session that batch i was sent with.
    std::vector<int> sessions;
    Data::UnansweredRequests unanswered;
    SendResult result;
    // A taken batch adds the Size() of its span to the records taken.
    const auto settle = [&](std::size_t index, Verdict verdict) {
        verdicts[index] = verdict;
        if (verdict == Verdict::Taken)
            result.taken += batches[index].Size();
    };
    // Answers, in their exchanges or late: each belongs to the batch sent with its session.
    const auto settleAnswers = [&](const Data::UnansweredRequests::Answered& answered) {
        const int before = result.taken;
        // An answer's batch is the position of its session in `sessions`.
        for (const auto& [session, answer] : answered)
            settle(static_cast<std::size_t>(std::find(sessions.begin(), sessions.end(), session) - sessions.begin()),
                   VerdictOf(answer));
        // Callers hear only when the count grows, not of every answer.
        if (result.taken != before)
            events.taken(result.taken);
    };
    const auto awaitAnswers = [&] {
        // With nothing owed there is no wait and no `awaiting` event.
        if (unanswered.Empty())
            return;
        if (events.awaiting)
            events.awaiting();
        settleAnswers(unanswered.AwaitAnswers(lateWait));
    };
    // The batch from which on nothing was taken because the link was lost.
    std::optional<std::size_t> lostAt;
    for (std::size_t index = 0; index < batches.size() && !lostAt; ++index) {
        // Checked before each batch, so nothing is sent once the link has dropped.
        if (Data::DeviceRequest::LinkLost()) {
            lostAt = index;
            break;
        }
        const bool resets = index == 0 && reset;
        const BatchReply batch = send(batches[index], resets);
        // The placeholder lets settle index this batch before its verdict is known; an error reply
        // leaves it Unanswered.
        verdicts.push_back(Verdict::Unanswered);
        sessions.push_back(batch.session);
        const Verdict verdict = VerdictOf(batch.reply);
        if (verdict == Verdict::Unanswered)
            unanswered.Add(batch.session);
        settleAnswers({{batch.session, batch.reply}});
        // A resetting batch waits for every owed answer before the next batch is sent; other
        // batches only gather answers that are already in, without waiting.
        if (resets)
            awaitAnswers();
        else
            settleAnswers(unanswered.TakeAnswered());
        // A batch still unanswered while the link is down counts as lost, together with everything
        // after it.
        if (verdicts[index] == Verdict::Unanswered && Data::DeviceRequest::LinkLost()) {
            lostAt = index;
        } else if (resets && verdicts[index] != Verdict::Taken) {
            problems.push_back(BatchFailed({1, total}));
            return result;
        }
    }
    if (!lostAt)
        awaitAnswers();
    // Comparing with lostAt stops before the lost batch; with no loss, every batch is checked.
    for (std::size_t index = 0; index < verdicts.size() && index != lostAt; ++index) {
        if (verdicts[index] != Verdict::Taken)
            problems.push_back(BatchFailed(batches[index]));
    }
    if (lostAt) {
        // With batches of ten and a total of 35, a loss at index 2 reports 21 to 35 as one range,
        // besides any problems of batches 0 and 1.
        problems.push_back(BatchFailed({batches[*lostAt].first, total}));
        result.linkLost = true;
    }
    return result;
}

} // namespace DeviceBook
