#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "util/UniqueFd.h"

namespace Harness {

// A telephone on the device side of the device-interface layer, scripted by a test. It works
// with raw bytes: one frame is one record on a pipe, whatever it holds.
//
// Plugged in, it owns a device folder `<interface-class folder>/<name>` with listening sockets
// PIPE00 (telephone to PC: frames it sends) and PIPE01 (PC to telephone: frames it receives),
// and serves them in a thread of its own. Connections are accepted as the program makes them;
// on each pipe the newest connection is the live one, so a program that resets (closes and
// reconnects) is followed at once.
//
// Frames the program writes are queued for ReadFrame, unless a responder is set: then each one is
// handed to the responder on the peer's thread, and the frames it returns are sent back in order.
//
// Environment: the interface-class folder comes from XDG_RUNTIME_DIR (see TempEnvironment);
// set it before constructing a peer.
//
//   Harness::TempEnvironment env;
//   Harness::ScriptedPeer phone;            // plugged in
//   ASSERT_TRUE(UsbPort::DeviceChange());
//   ASSERT_TRUE(phone.WaitForConnections(1));
//   UsbPort::WriteToUsb("ping", 4);
//   EXPECT_EQ(phone.ReadFrame(), "ping");
//   phone.SendFrame("pong");                     // now readable with UsbPort::ReadFromUsb
//   phone.Unplug();
class ScriptedPeer {
public:
    using Responder = std::function<std::vector<std::string>(const std::string& frame)>;
    enum class Pipe { ToPc, FromPc }; // PIPE00, PIPE01

    static constexpr std::chrono::milliseconds kDefaultTimeout{5000};

    // Plugs in at once. Throws std::runtime_error when the device folder cannot be made.
    explicit ScriptedPeer(std::string name = "telephone");
    ~ScriptedPeer(); // unplugs

    ScriptedPeer(const ScriptedPeer&) = delete;
    ScriptedPeer& operator=(const ScriptedPeer&) = delete;

    // The device folder: the device path the program sees.
    const std::string& DevicePath() const { return devicePath_; }
    bool IsPlugged() const;

    // Makes the device folder and its listening pipes (again) and starts serving. No effect
    // when plugged. Throws std::runtime_error on failure.
    void Plug();
    // Drops the connections, stops listening and removes the device folder.
    void Unplug();
    // Like a device process that died: drops everything but leaves the folder and the socket
    // files behind, with nothing listening on them. Plug() brings it back.
    void Die();

    // How many connections the program has made to a pipe since construction.
    int Connections(Pipe pipe) const;
    // Waits until both pipes have been connected at least `count` times in all and the newest
    // connections are alive. False on time-out.
    bool WaitForConnections(int count, std::chrono::milliseconds timeout = kDefaultTimeout) const;
    // Waits until the program has closed its connection to both pipes. False on time-out.
    bool WaitForDisconnect(std::chrono::milliseconds timeout = kDefaultTimeout) const;

    // The next frame the program wrote, or nothing after `timeout`.
    std::optional<std::string> ReadFrame(std::chrono::milliseconds timeout = kDefaultTimeout);
    // Frames received and not yet taken by ReadFrame.
    std::size_t PendingFrames() const;
    // Sends one frame to the program over the live PIPE00 connection, waiting up to `timeout`
    // for a connection and for room. False when it could not be sent. An empty frame is a
    // zero-length record: the program reads 0 bytes.
    bool SendFrame(std::string_view frame, std::chrono::milliseconds timeout = kDefaultTimeout);

    // Answers each frame from the program with the frames the responder returns (an empty vector
    // answers nothing). Runs on the peer's thread; pass an empty function to queue frames again.
    void SetResponder(Responder responder);

private:
    using Connection = std::shared_ptr<Util::UniqueFd>;

    void Serve();
    void Receive(const Connection& connection);
    void Deliver(std::string frame);
    void Stop(bool removeFolder);

    enum class SendResult { Sent, Gone, TimedOut };

    void Accept(Pipe pipe);
    SendResult Send(const Connection& connection, std::string_view frame,
                    std::chrono::steady_clock::time_point deadline);

    std::string name_;
    std::string devicePath_;

    // Owned by Plug/Stop; the serving thread only reads them.
    Util::UniqueFd toPcListener_;
    Util::UniqueFd fromPcListener_;
    Util::UniqueFd wake_;
    std::thread server_;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool plugged_ = false;
    Connection toPc_;
    Connection fromPc_;
    int toPcCount_ = 0;
    int fromPcCount_ = 0;
    std::deque<std::string> frames_;
    Responder responder_;
};

} // namespace Harness
