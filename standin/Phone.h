#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "json/Elements.h"
#include "standin/Faults.h"
#include "standin/PhoneStore.h"
#include "standin/RequestHandler.h"
#include "standin/SampleData.h"

namespace Standin {

class DeviceEndpoint;

struct PhoneOptions {
    std::filesystem::path dataFolder;
    // Name of the device folder in the interface-class folder.
    std::string deviceName = "kestrine-phone";
};

// The stand-in telephone. Plug() makes it appear on the device-interface layer and answers the
// program in a thread of its own until Unplug(), destruction, or an injected drop-out.
//
//     Standin::Phone phone({dataFolder, "phone-1"});
//     phone.FillSample({});                                  // or leave the data folder as it is
//     phone.Inject({Standin::FaultKind::Silence});           // the next request gets no answer
//     phone.Plug();
//     ... UsbPort::DeviceChange(), Data::Query(...).Transfer() ...
//     phone.Unplug();
class Phone {
public:
    // Opens (or creates) the data folder; throws std::runtime_error when it cannot be read.
    explicit Phone(PhoneOptions options);
    ~Phone();
    Phone(const Phone&) = delete;
    Phone& operator=(const Phone&) = delete;

    PhoneStore& Store() { return store_; }
    // Replaces the data with a sample telephone; false when it could not be written.
    bool FillSample(const SampleOptions& options);

    // Appears as a device and starts answering; throws std::runtime_error when it cannot appear.
    void Plug();
    // Disappears: the device folder goes and the thread ends. Nothing happens when not plugged.
    void Unplug();
    bool IsPlugged() const;
    // The device path while plugged, else empty.
    std::string DevicePath() const;

    // Faults: see FaultPlan. They may be changed while plugged.
    void Inject(const Fault& fault) { faults_.Add(fault); }
    void RepeatUploadFrames(int count) { faults_.RepeatUploadFrames(count); }
    void UnplugAfterFrames(int count) { faults_.UnplugAfterFrames(count); }
    void ClearFaults() { faults_.Clear(); }

    // Receives one line for each request handled, from the telephone's thread. Set before Plug().
    void SetLog(std::function<void(const std::string&)> sink);
    // Every request received so far, parsed, in order.
    std::vector<json::Object> Requests() const;
    // Bounded waits for the telephone's thread to get somewhere.
    bool WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) const;
    bool WaitUntilUnplugged(std::chrono::milliseconds timeout) const;

private:
    struct Session; // the thread's working state

    void Run(DeviceEndpoint& endpoint);
    void Log(const std::string& line) const;

    PhoneOptions options_;
    PhoneStore store_;
    FaultPlan faults_;
    std::function<void(const std::string&)> log_;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::unique_ptr<DeviceEndpoint> endpoint_;
    bool running_ = false;
    std::vector<json::Object> requests_;
    std::thread thread_;
};

} // namespace Standin
