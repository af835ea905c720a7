#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "protocol/Timeout.h"

// The outcome of one file upload.
struct SendFileResult {
    int code = 0; // one of Upload::Code
    std::wstring message; // shown by the page after the file's name; empty on success
};

namespace Upload {

namespace Code {
constexpr int Sent = 0;
constexpr int NoFile = -1; // the path is empty, or no regular file can be read there whole
constexpr int WriteFailed = -2; // a frame could not be written in 10 tries
// No answer to a frame in time, and the link could not be reset or stayed silent through its resets.
constexpr int NoAnswer = -3;
constexpr int TooLarge = -4; // 2 GiB or more: the frame count and the size shown would overflow
constexpr int ReadFailed = -5; // the file grew shorter or could not be read while its frames went out
} // namespace Code

// Resets of the link for one unanswered frame before the upload gives up with Code::NoAnswer. A
// reset mends a link that lost its way; a frame still unanswered after the second has met a
// telephone that stopped, and more resets would only hold the user and every later task for
// another 35 s each.
constexpr int ResetsPerFrame = 2;

// The text of a result code.
std::wstring Message(int code);

// Receives the bar position (0 to 100) after each accepted frame, only when it changed.
using Progress = std::function<void(int position)>;

// How long an upload waits. The program keeps the defaults; tests and benchmarks shorten them.
struct Limits {
    // Seconds without an answer to a frame before the link is reset.
    int answerSeconds = Timeout::DefaultLimit;
    // Pause after the last frame, before the result goes back.
    std::chrono::milliseconds endPause{1000};
};

} // namespace Upload

// Sends the file at `path` to the telephone in "0001" frames, after the caller's Creator request
// was accepted. `*size` receives the file's length once the file is open. Runs on the device
// thread; the traffic log is off while the frames go out.
SendFileResult SendFileToDevice(const std::wstring& path, int* size, const Upload::Progress& progress = {},
                                const Upload::Limits& limits = {});
// The same without the size.
SendFileResult SendFile(const std::wstring& path, const Upload::Progress& progress = {},
                        const Upload::Limits& limits = {});
