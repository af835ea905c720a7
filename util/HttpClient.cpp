#include "util/HttpClient.h"

#include <algorithm>
#include <exception>
#include <istream>
#include <string_view>
#include <utility>

// Boost 1.74 uses std::exchange in its C++20 parts without including <utility>; keep it above.
// clang-format off
#include <boost/asio.hpp>
// clang-format on

#include "util/HttpDetail.h"

namespace Util {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using boost::system::error_code;
using Clock = std::chrono::steady_clock;

// One connection with its own I/O context. Every step runs asynchronously under a time limit and
// is waited for here, so the caller sees a plain blocking call that cannot hang.
class Connection {
public:
    explicit Connection(const HttpTimeouts& timeouts) : timeouts_(timeouts) {}

    error_code Open(const std::string& host, const std::string& service)
    {
        const auto deadline = Clock::now() + timeouts_.connect;
        tcp::resolver::results_type endpoints;
        error_code status = Await(Remaining(deadline), [&](auto done) {
            resolver_.async_resolve(host, service,
                                    [&endpoints, done](const error_code& ec, tcp::resolver::results_type found) {
                                        endpoints = std::move(found);
                                        done(ec);
                                    });
        });
        if (status)
            return status;
        // Tries the addresses in the resolver's order and keeps the first that accepts.
        return Await(Remaining(deadline), [&](auto done) {
            asio::async_connect(socket_, endpoints, [done](const error_code& ec, const tcp::endpoint&) { done(ec); });
        });
    }

    error_code Write(const std::string& bytes)
    {
        return Await(timeouts_.idle, [&](auto done) {
            asio::async_write(socket_, asio::buffer(bytes), [done](const error_code& ec, std::size_t) { done(ec); });
        });
    }

    error_code ReadUntil(const std::string& delimiter)
    {
        return Await(timeouts_.idle, [&](auto done) {
            asio::async_read_until(socket_, buffer_, delimiter,
                                   [done](const error_code& ec, std::size_t) { done(ec); });
        });
    }

    error_code ReadSome()
    {
        return Await(timeouts_.idle, [&](auto done) {
            asio::async_read(socket_, buffer_, asio::transfer_at_least(1),
                             [done](const error_code& ec, std::size_t) { done(ec); });
        });
    }

    asio::streambuf& Buffer() { return buffer_; }

private:
    static std::chrono::milliseconds Remaining(Clock::time_point deadline)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        return std::max(left, std::chrono::milliseconds(0));
    }

    // Starts one operation and runs the context until it completes or the limit passes. On time-out
    // the resolver and socket are shut so the operation ends, and its handler runs before we return.
    template <class Start>
    error_code Await(std::chrono::milliseconds limit, Start start)
    {
        error_code result = asio::error::would_block;
        bool finished = false;
        start([&result, &finished](const error_code& ec) {
            result = ec;
            finished = true;
        });
        io_.restart();
        io_.run_for(limit);
        if (finished)
            return result;
        resolver_.cancel();
        error_code ignored;
        socket_.close(ignored);
        io_.restart();
        io_.run();
        return asio::error::timed_out;
    }

    HttpTimeouts timeouts_;
    asio::io_context io_;
    tcp::resolver resolver_{io_};
    tcp::socket socket_{io_};
    asio::streambuf buffer_;
};

std::string RequestText(const Request& request)
{
    std::string text = request.method + " " + request.path + " " + request.version + "\r\n";
    text += "Accept: */*\r\n";
    for (const auto& [name, value] : request.headers)
        text += name + ": " + value + "\r\n";
    if (!request.body.empty())
        text += "Content-Length: " + std::to_string(request.body.size()) + "\r\n";
    text += "Connection: close\r\n\r\n";
    text += request.body;
    return text;
}

bool StartsWithEmptyLine(const asio::streambuf& buffer)
{
    const auto data = buffer.data();
    const auto end = asio::buffers_begin(data) + static_cast<std::ptrdiff_t>(std::min<std::size_t>(2, buffer.size()));
    return std::string(asio::buffers_begin(data), end) == "\r\n";
}

bool Fail(Response& response, const error_code& status)
{
    response.body = status.message();
    return false;
}

// A CR or LF in the request line or a header field would end it early and let the rest pass
// for further headers or a second request.
bool HasLineBreak(const std::string& text)
{
    return text.find_first_of("\r\n") != std::string::npos;
}

bool SplitsRequest(const Request& request)
{
    if (HasLineBreak(request.method) || HasLineBreak(request.path) || HasLineBreak(request.version))
        return true;
    return std::any_of(request.headers.begin(), request.headers.end(),
                       [](const auto& header) { return HasLineBreak(header.first) || HasLineBreak(header.second); });
}

bool Exchange(const Request& request, const HttpTimeouts& timeouts, Response& response)
{
    const auto host = request.headers.find("Host");
    if (host == request.headers.end()) {
        response.body = "invalid map<K, T> key";
        return false;
    }
    if (SplitsRequest(request)) {
        response.body = "Invalid request";
        return false;
    }
    // The resolver would take an empty name for the local machine.
    if (host->second.empty())
        return Fail(response, asio::error::host_not_found);

    Connection connection(timeouts);
    if (const auto status = connection.Open(host->second, request.port == "80" ? "http" : request.port))
        return Fail(response, status);
    if (const auto status = connection.Write(RequestText(request)))
        return Fail(response, status);

    if (const auto status = connection.ReadUntil("\r\n"))
        return Fail(response, status);
    std::istream reply(&connection.Buffer());
    reply >> response.version;
    reply >> response.status;
    std::getline(reply, response.message);
    if (!reply || response.version.compare(0, 5, "HTTP/") != 0) {
        response.body = "Invalid response";
        return false;
    }

    // A reply without header lines has only the empty line left; it must not wait for a second one.
    if (const auto status = connection.ReadUntil("\r\n"))
        return Fail(response, status);
    if (!StartsWithEmptyLine(connection.Buffer())) {
        if (const auto status = connection.ReadUntil("\r\n\r\n"))
            return Fail(response, status);
    }
    std::string line;
    while (std::getline(reply, line) && line != "\r") {
        const auto colon = line.find(':');
        if (colon != std::string::npos)
            response.headers[line.substr(0, colon)] = line.substr(colon + 1);
    }

    // Transfer codings and Content-Length are not interpreted: the body is whatever comes before the close.
    error_code status;
    do {
        status = connection.ReadSome();
    } while (!status);
    if (status != asio::error::eof)
        return Fail(response, status);

    const auto data = connection.Buffer().data();
    response.body.assign(asio::buffers_begin(data), asio::buffers_end(data));
    return true;
}

} // namespace

bool TransferComplete(const Request& request, const HttpTimeouts& timeouts, Response& response)
{
    response = Response();
    try {
        return Exchange(request, timeouts, response);
    } catch (const std::exception& e) {
        response.body = e.what();
        return false;
    }
}

Response Transfer(const Request& request, const HttpTimeouts& timeouts)
{
    Response response;
    TransferComplete(request, timeouts, response);
    return response;
}

std::string UrlEncode(const std::string& text)
{
    static constexpr std::string_view kept = "~!*()'";
    static constexpr char hex[] = "0123456789abcdef";

    std::string encoded;
    encoded.reserve(text.size() * 3);
    for (const unsigned char byte : text) {
        const bool alphanumeric =
            (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
        if (alphanumeric || kept.find(static_cast<char>(byte)) != std::string_view::npos) {
            encoded += static_cast<char>(byte);
        } else {
            encoded += '%';
            encoded += hex[byte >> 4];
            encoded += hex[byte & 0x0f];
        }
    }
    return encoded;
}

std::string DownloadResource(const std::string& url)
{
    const HttpTarget target = SplitHttpUrl(url);
    Request request;
    request.port = target.port;
    request.path = target.path;
    request.headers["Host"] = target.host;

    Response response;
    if (!TransferComplete(request, HttpTimeouts(), response) || response.status != 200)
        return std::string();
    return response.body;
}

} // namespace Util
