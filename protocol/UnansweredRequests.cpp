/*
 * Tracks the sessions of requests that are still owed an answer. Add records a session, and
 * TakeAnswered asks DeviceRequest::LateAnswer about each and keeps only the unanswered ones.
 * AwaitAnswers waits on each before taking.
 */
#include "protocol/UnansweredRequests.h"

#include "protocol/DeviceRequest.h"

namespace Data {

void UnansweredRequests::Add(int session)
{
    sessions.push_back(session);
}

UnansweredRequests::Answered UnansweredRequests::TakeAnswered()
{
    Answered answered;
    // erase_if keeps the remaining order, so answers come out in the order added and the
    // unanswered stay for the next call.
    std::erase_if(sessions, [&answered](int session) {
        std::optional<json::Object> answer = DeviceRequest::LateAnswer(session);
        if (!answer)
            return false;
        answered.emplace_back(session, std::move(*answer));
        return true;
    });
    return answered;
}

UnansweredRequests::Answered UnansweredRequests::AwaitAnswers(std::chrono::milliseconds limit)
{
    // A single deadline is shared by all sessions, so the whole wait stays within `limit` rather
    // than `limit` per session.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The telephone answers in order: the earliest missing answer comes first.
    for (int session : sessions)
        DeviceRequest::AwaitLateAnswer(session, deadline);
    return TakeAnswered();
}

} // namespace Data
