#pragma once

#include <chrono>

namespace Data {

// How long the start-up looks for a message the telephone still had to send: one that is
// there has been waiting on the read pipe all along.
constexpr std::chrono::milliseconds kWaitingMessageLook{50};

// Reads and drops the message the telephone still has waiting on the read pipe, if any. Waits at
// most `look` for its first frame, so an idle telephone holds the caller only that long; a message
// of several frames is then read to its end, every frame that announces more acknowledged, as an
// exchange reads a reply. Only one message is taken: what follows it is left to the next reader.
void DropWaitingMessage(std::chrono::milliseconds look = kWaitingMessageLook);

} // namespace Data
