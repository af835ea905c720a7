/*
 * Runs a small test server on 127.0.0.1. The constructor binds a listening socket to a port the
 * kernel chooses, creates an eventfd and starts a thread running Run. Run accepts one connection
 * at a time and reads it with ReadRequest until the head and any Content-Length body are in. It
 * records the text under the mutex that Requests also takes, then sends the handler's Reply
 * through Answer before it accepts again. The destructor signals the eventfd, which every poll
 * also watches, and joins the thread; held connections close only when the members are destroyed
 * afterwards.
 */
#include "LoopbackServer.h"

#include <arpa/inet.h>
#include <cstdint>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A request that has not arrived whole by then is given up.
constexpr int requestWaitMs = 5000;

sockaddr_in Loopback(unsigned short port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

unsigned short BoundPort(int fd)
{
    sockaddr_in address{};
    socklen_t size = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    return ntohs(address.sin_port);
}

// Returns the number after the first "\r\nContent-Length: " in the head, or 0 when that exact
// spelling is absent; a head ending "Content-Length: 3\r\n\r\n" gives 3.
std::size_t ContentLength(const std::string& head)
{
    const std::string name = "\r\nContent-Length: ";
    const auto at = head.find(name);
    return at == std::string::npos ? 0 : std::stoul(head.substr(at + name.size()));
}

} // namespace

LoopbackServer::Descriptor::~Descriptor()
{
    if (fd_ >= 0)
        close(fd_);
}

LoopbackServer::LoopbackServer(Handler handler)
    : handler_(std::move(handler)), listener_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)),
      wake_(eventfd(0, EFD_CLOEXEC))
{
    const sockaddr_in address = Loopback(0);
    // Any failure throws before the thread starts, so no thread is left running against a
    // half-built server.
    if (listener_.get() < 0 || wake_.get() < 0 ||
        bind(listener_.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_.get(), 16) != 0)
        throw std::runtime_error("cannot listen on the loopback address");
    // The port is read back after bind because binding to port 0 let the kernel choose one.
    port_ = BoundPort(listener_.get());
    thread_ = std::thread([this] { Run(); });
}

LoopbackServer::~LoopbackServer()
{
    const std::uint64_t one = 1;
    // Writing a non-zero count makes the eventfd readable, which ends Run's poll or a ReadRequest
    // wait; the thread has to stop before the members it uses are destroyed.
    [[maybe_unused]] const auto written = write(wake_.get(), &one, sizeof one);
    thread_.join();
}

std::vector<std::string> LoopbackServer::Requests() const
{
    const std::lock_guard lock(mutex_);
    return requests_;
}

void LoopbackServer::Run()
{
    for (;;) {
        pollfd waits[] = {{listener_.get(), POLLIN, 0}, {wake_.get(), POLLIN, 0}};
        // Waits without a time limit; a readable eventfd means shutdown.
        if (poll(waits, 2, -1) < 0 || waits[1].revents)
            return;
        Descriptor connection(accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (connection.get() < 0)
            continue;
        std::string request;
        // A request that times out or is cut off is neither recorded nor answered.
        if (!ReadRequest(connection.get(), request))
            continue;
        {
            const std::lock_guard lock(mutex_);
            requests_.push_back(request);
        }
        // The request is recorded before the handler runs, so Requests sees it even when the reply
        // is silent.
        Answer(std::move(connection), handler_(request));
    }
}

bool LoopbackServer::ReadRequest(int fd, std::string& request) const
{
    std::size_t headEnd = std::string::npos;
    for (;;) {
        // The head end is searched for only until found and then includes the blank line; a
        // 40-byte head with Content-Length: 3 is complete once 43 bytes are in.
        if (headEnd == std::string::npos && (headEnd = request.find("\r\n\r\n")) != std::string::npos)
            headEnd += 4;
        if (headEnd != std::string::npos && request.size() >= headEnd + ContentLength(request.substr(0, headEnd)))
            return true;
        pollfd waits[] = {{fd, POLLIN, 0}, {wake_.get(), POLLIN, 0}};
        // Gives up after requestWaitMs without data, or as soon as shutdown is signalled.
        if (poll(waits, 2, requestWaitMs) <= 0 || waits[1].revents)
            return false;
        char chunk[4096];
        const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
        // A connection that closes or fails before the request is complete counts as no request.
        if (n <= 0)
            return false;
        request.append(chunk, static_cast<std::size_t>(n));
    }
}

void LoopbackServer::Answer(Descriptor connection, const Reply& reply)
{
    if (reply.silent) {
        // The connection is moved into held_ so it stays open until the server is destroyed.
        held_.push_back(std::move(connection));
        return;
    }
    std::size_t sent = 0;
    while (sent < reply.bytes.size()) {
        // MSG_NOSIGNAL turns a send to a closed client into an error instead of SIGPIPE; on error
        // the rest of the reply is dropped.
        const ssize_t n = send(connection.get(), reply.bytes.data() + sent, reply.bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += static_cast<std::size_t>(n);
    }
    if (reply.reset) {
        // Linger on with a zero time makes the close that follows, when connection leaves scope,
        // send a reset instead of a normal end.
        const linger abort{1, 0};
        setsockopt(connection.get(), SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    } else {
        // The half-close marks the end of the reply; the descriptor itself closes when connection
        // leaves scope.
        shutdown(connection.get(), SHUT_WR);
    }
}

std::string UnusedPort()
{
    // The kernel hands out a free port; closing the socket leaves it unused.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = Loopback(0);
    bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    const unsigned short port = BoundPort(fd);
    close(fd);
    return std::to_string(port);
}
