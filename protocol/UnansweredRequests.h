#pragma once

#include <chrono>
#include <utility>
#include <vector>

#include "json/Elements.h"

namespace Data {

// The requests of one task that changed the telephone's data and got no answer in their own
// exchange. The telephone may still answer them late (DeviceRequest::LateAnswer): the task asks
// after each of its later exchanges, and waits for the rest at its end. Device thread only.
class UnansweredRequests {
public:
    using Answered = std::vector<std::pair<int, json::Object>>;

    // The request with this session got no answer of its own.
    void Add(int session);
    bool Empty() const { return sessions.empty(); }
    // The requests whose late answer has come, by session and in the order they were added, with
    // that answer; they are no longer unanswered.
    Answered TakeAnswered();
    // Waits up to `limit` for the answers still missing, while the telephone owes any, then takes
    // those that came.
    Answered AwaitAnswers(std::chrono::milliseconds limit);

private:
    std::vector<int> sessions;
};

} // namespace Data
