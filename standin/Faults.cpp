/*
 * Builds faults and hands them out to requests. Each builder copies the Fault and changes one
 * setting, so a fault can be described in one chained expression. FaultPlan holds the pending
 * faults, repeat count and unplug countdown under one mutex, so another thread may add or clear
 * faults while the telephone consumes them. Take walks every fault for each request, so several
 * faults can hit one request and their effects merge into one FaultHits.
 */
#include "standin/Faults.h"

namespace Standin {

Fault Fault::For(std::string requestMethod, int resourceType) const
{
    // Copies *this, so the Fault it is called on is left unchanged.
    Fault fault = *this;
    fault.method = std::move(requestMethod);
    fault.type = resourceType;
    return fault;
}

Fault Fault::Skip(int count) const
{
    Fault fault = *this;
    fault.skip = count;
    return fault;
}

Fault Fault::Times(int count) const
{
    Fault fault = *this;
    fault.times = count;
    return fault;
}

Fault Fault::Refusing(int returnCode, std::string returnMessage) const
{
    Fault fault = *this;
    fault.code = returnCode;
    fault.message = std::move(returnMessage);
    return fault;
}

Fault Fault::Delay(int milliseconds) const
{
    Fault fault = *this;
    fault.delayMs = milliseconds;
    return fault;
}

Fault Fault::Counting(long long announced) const
{
    Fault fault = *this;
    fault.count = announced;
    return fault;
}

Fault Fault::AfterFrames(int count) const
{
    Fault fault = *this;
    fault.frames = count;
    return fault;
}

void FaultPlan::Add(const Fault& fault)
{
    std::lock_guard lock(mutex_);
    faults_.push_back(fault);
}

void FaultPlan::RepeatUploadFrames(int count)
{
    std::lock_guard lock(mutex_);
    repeats_ = count;
}

void FaultPlan::UnplugAfterFrames(int count)
{
    std::lock_guard lock(mutex_);
    unplugAfter_ = count;
}

void FaultPlan::Clear()
{
    std::lock_guard lock(mutex_);
    faults_.clear();
    repeats_ = 0;
    unplugAfter_ = 0;
}

FaultHits FaultPlan::Take(const std::string& method, int type)
{
    std::lock_guard lock(mutex_);
    FaultHits hits;
    for (auto it = faults_.begin(); it != faults_.end();) {
        // An empty method or a type of -1 matches any request.
        if ((!it->method.empty() && it->method != method) || (it->type != -1 && it->type != type)) {
            ++it;
            continue;
        }
        // A matching request that is skipped counts down skip and is not hit.
        if (it->skip > 0) {
            --it->skip;
            ++it;
            continue;
        }
        switch (it->kind) {
        case FaultKind::Silence: hits.silence = true; break;
        case FaultKind::Refuse:
            hits.refuse = true;
            hits.code = it->code;
            hits.message = it->message;
            break;
        case FaultKind::BrokenFrame: hits.brokenFrame = true; break;
        case FaultKind::BrokenJson: hits.brokenJson = true; break;
        // Slow delays add up: faults of 100 and 200 ms give 300. The other kinds overwrite, so the
        // later fault in the list wins.
        case FaultKind::Slow: hits.delayMs += it->delayMs; break;
        case FaultKind::InflateCount: hits.count = it->count; break;
        case FaultKind::Stall:
            hits.stallMs = it->delayMs;
            hits.stallAfterFrames = it->frames;
            break;
        case FaultKind::Cut: hits.cutAfterFrames = it->frames; break;
        case FaultKind::HangUp: hits.hangUp = true; break;
        }
        // A positive times counts down, and the fault is erased when it reaches zero: times 2 hits
        // two requests. Times 0 or less never changes, so the fault lasts until Clear.
        if (it->times > 0 && --it->times == 0)
            it = faults_.erase(it);
        else
            ++it;
    }
    return hits;
}

bool FaultPlan::TakeRepeat()
{
    std::lock_guard lock(mutex_);
    if (repeats_ <= 0)
        return false;
    --repeats_;
    return true;
}

bool FaultPlan::CountFrame()
{
    std::lock_guard lock(mutex_);
    if (unplugAfter_ <= 0)
        return false;
    // After UnplugAfterFrames(3) the calls return false, false, true, and then false from then on,
    // since the count stays at 0.
    return --unplugAfter_ == 0;
}

} // namespace Standin
