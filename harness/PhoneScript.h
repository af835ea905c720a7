#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "harness/ScriptedPeer.h"
#include "json/Reader.h"
#include "protocol/USBPacket.h"

// Frames as the telephone sends them.
inline std::string Frame(const std::string& payload, bool follow = false)
{
    Data::USBPacket packet;
    packet.payload = payload;
    packet.follow = follow;
    return packet.Serialize();
}

// A message cut into frames of at most 1948 payload bytes, every one but the last announcing more.
inline std::vector<std::string> Frames(const std::string& message)
{
    std::vector<std::string> frames;
    std::size_t at = 0;
    do {
        const std::string piece = message.substr(at, Data::USBPacket::MaxPayloadLength);
        at += piece.size();
        frames.push_back(Frame(piece, at < message.size()));
    } while (at < message.size());
    return frames;
}

// The "session" number of a request text; -1 when it has none.
inline long long SessionOf(const std::string& request)
{
    try {
        json::Object object;
        json::Reader::Read(object, request);
        return static_cast<long long>(object["session"].As<json::Number>().Value());
    } catch (const json::Exception&) {
        return -1;
    }
}

// Plays the telephone's side of the exchange on the peer's thread: acknowledges every frame of a
// request that announces more, and answers a whole request with the frames `reply` makes of its
// text, handing out one more frame each time the program acknowledges the last.
class PhoneScript {
public:
    using Reply = std::function<std::vector<std::string>(const std::string& request)>;

    PhoneScript(Harness::ScriptedPeer& phone, Reply reply) : state(std::make_shared<State>())
    {
        state->reply = std::move(reply);
        phone.SetResponder([state = state](const std::string& frame) { return state->Answer(frame); });
    }

    int Requests() const { return state->requests.load(); }
    int Acknowledgements() const { return state->acknowledgements.load(); }

private:
    struct State {
        std::vector<std::string> Answer(const std::string& frame)
        {
            const auto packet = Data::USBPacket::Parse(frame);
            if (!packet)
                return {};
            std::lock_guard guard(mutex);
            // No request is the bare "{", so this is the program asking for the next frame.
            if (!packet->follow && packet->payload == "{") {
                ++acknowledgements;
                if (pending.empty())
                    return {};
                return {Next()};
            }
            message += packet->payload;
            if (packet->follow)
                return {Frame("{")};
            ++requests;
            pending = reply(message);
            message.clear();
            if (pending.empty())
                return {};
            return {Next()};
        }

        std::string Next()
        {
            std::string frame = pending.front();
            pending.erase(pending.begin());
            return frame;
        }

        Reply reply;
        std::mutex mutex;
        std::string message;
        std::vector<std::string> pending;
        std::atomic<int> requests{0};
        std::atomic<int> acknowledgements{0};
    };

    std::shared_ptr<State> state;
};
