#include "usb/UsbPort.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "usb/DeviceInterface.h"
#include "util/Log.h"
#include "util/Paths.h"
#include "util/StringOp.h"

namespace UsbPort {
namespace {

using DeviceInterface::IoStatus;
using Pipe = std::shared_ptr<Util::UniqueFd>;

constexpr int kOpenAttempts = 100;
constexpr int kReadWaitMs = 3000;
constexpr auto kUsbThreadWait = std::chrono::milliseconds(3100);
constexpr const char* kCloseTag = "usbHandle close";

// Readers and writers take their own reference to a pipe and work without a lock: closing never
// waits out a 3000 ms read, and a descriptor is never closed (and its number reused) under them.
std::mutex s_pipeMutex_;
Pipe s_readHandle_;
Pipe s_writeHandle_;

// DeviceChange and Reset change the link one at a time; only they touch s_devicePath_.
std::mutex s_linkMutex_;
std::string s_devicePath_;
std::atomic<bool> s_isOpen_{false};
std::atomic<unsigned> s_attachments_{0};

std::atomic<ResourceCallback> s_loadResource_{nullptr};
std::atomic<ResourceCallback> s_clearResource_{nullptr};
std::atomic<ProcessDataCallback> s_processData_{nullptr};
std::atomic<bool> s_usbThread_{false};

std::wstring GetLogPath()
{
    return Util::GetMyDocumentPath() + L"/Quorrel/vexlo_log.log";
}

Pipe CurrentPipe(const Pipe& pipe)
{
    std::lock_guard lock(s_pipeMutex_);
    return pipe;
}

bool HasHungUp(const Pipe& pipe)
{
    return pipe && DeviceInterface::IsHungUp(pipe->Get());
}

bool PipesHungUp()
{
    return HasHungUp(CurrentPipe(s_readHandle_)) || HasHungUp(CurrentPipe(s_writeHandle_));
}

// The buffer's bytes up to its first zero byte, never past its end.
std::string BufferText(const char* buffer, unsigned length)
{
    return std::string(buffer, ::strnlen(buffer, length));
}

std::string SizeMismatch(const char* lengthLabel, std::size_t textLength, std::size_t count)
{
    using Util::Text::StringOp::FromIntU;
    const std::string lengthText = FromIntU(static_cast<int>(textLength));
    const std::string countText = FromIntU(static_cast<int>(count));
    if (lengthText == countText)
        return {};
    return lengthLabel + lengthText + " != readedLength:" + countText;
}

// True when a live telephone is present; s_devicePath_ then holds its path, otherwise the last
// path examined. `error` is the system error code of the last failure.
bool FindDevice(int& error)
{
    error = ENOENT;
    for (const std::string& path : DeviceInterface::ListDevicePaths()) {
        s_devicePath_ = path;
        if (DeviceInterface::IsDevicePresent(path, &error))
            return true;
    }
    return false;
}

bool OpenPipe(Pipe& handle, const char* pipeName)
{
    if (CurrentPipe(handle))
        return true;
    const std::string path = s_devicePath_ + "/" + pipeName;
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        std::printf("completeDeviceName = (%s)\n", path.c_str());
        DeviceInterface::PipeResult result = DeviceInterface::ConnectPipe(s_devicePath_, pipeName);
        if (result.fd.IsValid()) {
            std::printf("Opened successfully.\n");
            std::lock_guard lock(s_pipeMutex_);
            handle = std::make_shared<Util::UniqueFd>(std::move(result.fd));
            return true;
        }
        std::printf("Failed to open (%s) = %d", path.c_str(), result.error);
    }
    return false;
}

bool Open()
{
    int error = 0;
    if (!FindDevice(error)) {
        std::printf("Failed to GetUsbDeviceFileName:%d\n", error);
        return false;
    }
    if (!OpenPipe(s_readHandle_, DeviceInterface::kReadPipe))
        return false;
    const bool opened = OpenPipe(s_writeHandle_, DeviceInterface::kWritePipe);
    Util::SetWriteLog(true);
    s_usbThread_ = false;
    return opened;
}

void ClosePipe(Pipe& handle, const char* text)
{
    Pipe pipe;
    {
        std::lock_guard lock(s_pipeMutex_);
        pipe.swap(handle);
    }
    if (!pipe)
        return;
    Log(kCloseTag, text);
    // A read or write still holding the pipe in another thread returns now; the descriptor
    // closes with the last reference.
    DeviceInterface::Hangup(pipe->Get());
}

void Close()
{
    ClosePipe(s_readHandle_, "usb read Handle");
    ClosePipe(s_writeHandle_, "usb write Handle");
    Util::SetWriteLog(false);
    s_devicePath_.clear();
}

// Closes the link when the library leaves the process.
struct Unloader {
    ~Unloader()
    {
        std::lock_guard lock(s_linkMutex_);
        Close();
    }
} s_unloader_;

} // namespace

void SetLoadResource(ResourceCallback callback)
{
    s_loadResource_ = callback;
}

void SetClearResource(ResourceCallback callback)
{
    s_clearResource_ = callback;
}

bool DeviceChange()
{
    ResourceCallback callback = nullptr;
    bool opened = false;
    {
        std::lock_guard lock(s_linkMutex_);
        int error = 0;
        const bool present = FindDevice(error);
        if (s_isOpen_) {
            // A telephone that died leaves its pipes hung up, and one that came back at once
            // is present again: the dead link goes all the same.
            if (present && !PipesHungUp())
                return true;
            Close();
            s_isOpen_ = false;
            callback = s_clearResource_;
        } else {
            if (!present)
                return false;
            s_isOpen_ = Open();
            if (!s_isOpen_)
                return false;
            opened = true;
            ++s_attachments_;
            callback = s_loadResource_;
        }
    }
    // Outside the lock, so that a callback may use the port again.
    if (callback != nullptr)
        callback();
    return opened;
}

bool IsOpen()
{
    return s_isOpen_;
}

unsigned Attachments()
{
    return s_attachments_;
}

bool IsLinkLost()
{
    return s_isOpen_ && PipesHungUp();
}

void Log(const std::string& tag, const std::string& text)
{
    if (Util::IsWriteLogOn())
        Util::WriteLog(GetLogPath(), tag, text);
}

unsigned WriteToUsb(const void* data, unsigned length)
{
    const Pipe pipe = CurrentPipe(s_writeHandle_);
    if (!pipe)
        return 0;
    const DeviceInterface::IoResult result = DeviceInterface::SendFrame(pipe->Get(), data, length);
    if (result.status != IoStatus::Done || result.count == 0)
        return 0;
    // Uploads run with the log off: no copy of the frame for a line that is not written.
    if (Util::IsWriteLogOn())
        Log("write", std::string(static_cast<const char*>(data), length));
    return static_cast<unsigned>(result.count);
}

unsigned ReadFromUsb(void* buffer, unsigned length)
{
    return ReadFromUsb(buffer, length, kReadWaitMs);
}

unsigned ReadFromUsb(void* buffer, unsigned length, int waitMs)
{
    const Pipe pipe = CurrentPipe(s_readHandle_);
    if (!pipe)
        return 0;
    char* bytes = static_cast<char*>(buffer);
    std::memset(bytes, 0, length);

    DeviceInterface::IoResult result = DeviceInterface::ReceiveFrame(pipe->Get(), bytes, length);
    std::string tag = "--else - direct ReadFile";
    if (result.status == IoStatus::WouldBlock) {
        // Nothing lands in the buffer while waiting, so a time-out has nothing to log.
        switch (DeviceInterface::WaitForFrame(pipe->Get(), waitMs)) {
        case DeviceInterface::WaitResult::TimedOut: return 0;
        case DeviceInterface::WaitResult::Failed: Log("--default--", ""); return 0;
        case DeviceInterface::WaitResult::Ready: break;
        }
        result = DeviceInterface::ReceiveFrame(pipe->Get(), bytes, length);
        tag = "--wait_object_0";
    }

    switch (result.status) {
    case IoStatus::Done: {
        if (Util::IsWriteLogOn()) {
            const std::string text = BufferText(bytes, length);
            Log(tag + SizeMismatch(" --strLength:", text.size(), result.count), text);
        }
        return static_cast<unsigned>(result.count);
    }
    case IoStatus::EndOfFile: Log("eof", ""); return 0;
    case IoStatus::WouldBlock:
    case IoStatus::Failed: break;
    }
    Log("--default", "");
    return 0;
}

bool Reset()
{
    std::lock_guard lock(s_linkMutex_);
    Close();
    s_isOpen_ = Open();
    return s_isOpen_;
}

ProcessDataCallback SetUsbProcessData(ProcessDataCallback callback)
{
    return s_processData_.exchange(callback);
}

void SetUsbThread(bool on)
{
    s_usbThread_ = on;
    if (!on)
        std::this_thread::sleep_for(kUsbThreadWait);
}

} // namespace UsbPort
