#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Standin {

enum class FaultKind {
    Silence, // no answer at all
    Refuse, // "return_code" and "return_message" in place of the answer; nothing is changed.
            // On an upload frame: the frames are still taken, but the file is not kept
    BrokenFrame, // the answer's first frame does not start like a frame
    BrokenJson, // the answer's text is cut in half, so it does not parse
    Slow, // a pause before every frame of the answer
    InflateCount, // the answer's "count" says `count` whatever the telephone holds
    // Reads and answers nothing for `delayMs` once `frames` frames of the answer went out, as a
    // stopped process; then goes on with the answer and everything that came meanwhile.
    Stall,
    Cut, // only the answer's first `frames` frames go out, the last of them announcing more
    // Hangs up its answer pipe for good instead of answering, as a telephone that died, yet still
    // takes (and logs) what the PC writes: whether the PC goes on asking shows in the request log.
    HangUp,
};

// One injected fault: which requests it hits and what it does to them. Built in one expression:
//     Fault(FaultKind::Refuse).For("create", 50).Skip(1).Refusing(4, "存储已满")
//     Fault(FaultKind::InflateCount).For("getcount", 45).Counting(1000000000)
//     Fault(FaultKind::Stall).For("query.children", 46).Delay(5000).AfterFrames(2)
struct Fault {
    Fault(FaultKind what = FaultKind::Silence) : kind(what) {}

    Fault For(std::string requestMethod, int resourceType = -1) const;
    Fault Skip(int count) const;
    Fault Times(int count) const;
    Fault Refusing(int returnCode, std::string returnMessage) const;
    Fault Delay(int milliseconds) const;
    Fault Counting(long long announced) const;
    Fault AfterFrames(int count) const;

    FaultKind kind;
    // Method of the requests it hits ("getcount", "query.children", "create", "destroy", or "upload"
    // for the "0001" frames of a file upload); empty for any.
    std::string method;
    int type = -1; // resource type it hits; -1 for any (an upload has the type of its Creator)
    int skip = 0; // matching requests that pass untouched before it hits
    int times = 1; // matching requests it hits; 0 or less for all
    int code = 2; // Refuse: "return_code"
    std::string message; // Refuse: "return_message" (UTF-8 here; GBK on the wire but for pictures)
    int delayMs = 0; // Slow: pause before each frame; Stall: how long it stalls
    long long count = 0; // InflateCount: the count announced
    int frames = 1; // Stall, Cut: frames of the answer that go out first
};

// What hits one request.
struct FaultHits {
    bool silence = false;
    bool refuse = false;
    int code = 0;
    std::string message;
    bool brokenFrame = false;
    bool brokenJson = false;
    int delayMs = 0;
    std::optional<long long> count;
    int stallMs = 0;
    int stallAfterFrames = 0;
    std::optional<int> cutAfterFrames;
    bool hangUp = false;
};

// The faults waiting to hit; shared between the caller and the telephone's thread.
class FaultPlan {
public:
    void Add(const Fault& fault);
    // The next `count` upload frames that announce more are answered "repeat".
    void RepeatUploadFrames(int count);
    // The telephone drops out (unplugs itself) on the `count`-th frame it receives from now on;
    // 0 turns it off.
    void UnplugAfterFrames(int count);
    void Clear();

    // Used by the telephone: what hits this request (counted as one matching request).
    FaultHits Take(const std::string& method, int type);
    bool TakeRepeat();
    // Counts one received frame; true when it is the one to drop out on.
    bool CountFrame();

private:
    std::mutex mutex_;
    std::vector<Fault> faults_;
    int repeats_ = 0;
    int unplugAfter_ = 0;
};

} // namespace Standin
