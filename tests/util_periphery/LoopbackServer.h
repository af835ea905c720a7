#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A one-connection-at-a-time TCP server on 127.0.0.1 and a free port, serving from a handler on a
// thread of its own; it records every request text it read and stops when destroyed.
class LoopbackServer {
public:
    struct Reply {
        std::string bytes;
        // Read the request and never answer (the connection stays open until the server stops).
        bool silent = false;
        // After the bytes, reset the connection instead of closing it cleanly.
        bool reset = false;
    };
    using Handler = std::function<Reply(const std::string& request)>;

    explicit LoopbackServer(Handler handler);
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;
    ~LoopbackServer();

    std::string Port() const { return std::to_string(port_); }
    std::vector<std::string> Requests() const;

private:
    class Descriptor {
    public:
        explicit Descriptor(int fd = -1) : fd_(fd) {}
        Descriptor(Descriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
        Descriptor& operator=(Descriptor&&) = delete;
        ~Descriptor();
        int get() const { return fd_; }

    private:
        int fd_;
    };

    void Run();
    bool ReadRequest(int fd, std::string& request) const;
    void Answer(Descriptor connection, const Reply& reply);

    Handler handler_;
    Descriptor listener_;
    Descriptor wake_;
    unsigned short port_ = 0;
    std::vector<Descriptor> held_;
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

// A port on 127.0.0.1 that nothing listens on.
std::string UnusedPort();
