#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>

#include "standin/RequestHandler.h"

namespace Standin {

// The answers given to the last requests that changed something, by session. The PC sends a
// request once more when its answer did not reach it (broken, or late); answered again from here,
// a batch of cards is stored once. Reads need no memory: they are simply answered anew.
class AnswerMemory {
public:
    // A few seconds of requests: a request is sent again right after its answer failed.
    static constexpr std::size_t Capacity = 16;

    struct Entry {
        double session = 0;
        std::string request; // the request's text: the same session with another text is new
        std::string answer; // as it went out, whole
        std::optional<PendingUpload> upload; // a Creator's, armed again when it is answered again
    };

    // What went out for this very request, when it is still remembered.
    const Entry* Find(double session, const std::string& request) const;
    void Remember(Entry entry);
    // Session numbers start again with every run of the program: a new conversation forgets.
    void Forget() { entries_.clear(); }

private:
    std::deque<Entry> entries_; // oldest first
};

} // namespace Standin
