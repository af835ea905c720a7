/*
 * Exercises Util::Transfer, Util::DownloadResource and Util::UrlEncode against a LoopbackServer
 * that records each request text it reads and answers with fixed bytes from a handler. The
 * Transfer tests compare the exact bytes sent and the parsed Response fields. When a call fails,
 * status stays 0 and the error text is put in the body. The DownloadResource tests check that the
 * URL's port and bare host name reach the request and that the failures shown give empty text. The
 * UrlEncode cases pin down which bytes stay as they are and how the rest are escaped.
 */
#include "util/HttpClient.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "LoopbackServer.h"

namespace {

using namespace std::chrono_literals;

// Wraps raw reply bytes in a Reply with both flags left false, so the server sends the bytes and
// then closes its write side.
LoopbackServer::Reply Answer(std::string bytes)
{
    return LoopbackServer::Reply{std::move(bytes)};
}

Util::Request LocalRequest(const std::string& port)
{
    Util::Request request;
    request.port = port;
    request.path = "/";
    request.headers["Host"] = "127.0.0.1";
    return request;
}

TEST(HttpTransfer, WritesTheRequestTextInItsFixedOrder)
{
    LoopbackServer server([](const std::string&) { return Answer("HTTP/1.1 204 No Content\r\n\r\n"); });

    Util::Request request = LocalRequest(server.Port());
    request.method = "POST";
    request.path = "/a%20b?x=1";
    request.headers["Range"] = "bytes=0-9";
    request.headers["X-Trace"] = "7";
    request.body = "abc";
    // The first transfer carries a three-byte body, so the expected text gains Content-Length: 3
    // just before Connection: close.
    Util::Transfer(request);

    // Reusing the same request with the body cleared shows that Content-Length is left out
    // entirely when there is no body, while the other headers keep their place.
    request.method = "GET";
    request.body.clear();
    Util::Transfer(request);

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    // Expected order: the request line, Accept, then the request's own headers in name order
    // (Host, Range, X-Trace), then Content-Length, then Connection: close and the blank line
    // before the body.
    EXPECT_EQ(requests[0],
              "POST /a%20b?x=1 HTTP/1.1\r\n"
              "Accept: */*\r\n"
              "Host: 127.0.0.1\r\n"
              "Range: bytes=0-9\r\n"
              "X-Trace: 7\r\n"
              "Content-Length: 3\r\n"
              "Connection: close\r\n"
              "\r\n"
              "abc");
    EXPECT_EQ(requests[1],
              "GET /a%20b?x=1 HTTP/1.1\r\n"
              "Accept: */*\r\n"
              "Host: 127.0.0.1\r\n"
              "Range: bytes=0-9\r\n"
              "X-Trace: 7\r\n"
              "Connection: close\r\n"
              "\r\n");
}

TEST(HttpTransfer, ParsesStatusLineHeadersAndBodyAsRead)
{
    LoopbackServer server([](const std::string&) {
        // The reply mixes a line without a colon and a repeated header with a chunked body, to
        // show what the parser keeps.
        return Answer("HTTP/1.1 200 OK\r\n"
                      "Content-Type: text/plain\r\n"
                      "X-Twice: first\r\n"
                      "no colon here\r\n"
                      "X-Twice: second\r\n"
                      "Transfer-Encoding: chunked\r\n"
                      "\r\n"
                      "5\r\nhello\r\n0\r\n\r\n");
    });

    const Util::Response response = Util::Transfer(LocalRequest(server.Port()));

    EXPECT_EQ(response.version, "HTTP/1.1");
    EXPECT_EQ(response.status, 200);
    // Text after the status code is kept raw: the leading space and the trailing carriage return
    // both stay in the message.
    EXPECT_EQ(response.message, " OK\r");
    // Header values keep the same leading space and carriage return, the colon-less line is
    // dropped, and the later X-Twice replaces the earlier one.
    const std::map<std::string, std::string> headers{
        {"Content-Type", " text/plain\r"}, {"X-Twice", " second\r"}, {"Transfer-Encoding", " chunked\r"}};
    EXPECT_EQ(response.headers, headers);
    // Chunked encoding is not decoded; the body is the bytes after the blank line exactly as they
    // arrived.
    EXPECT_EQ(response.body, "5\r\nhello\r\n0\r\n\r\n");
}

TEST(HttpTransfer, StatusLinesThatAreNotHttpGiveInvalidResponse)
{
    // Covers a non-HTTP protocol name, a line with no version or code, and an HTTP line whose code
    // is not a number; even the first reply's header and body are discarded.
    for (const std::string reply : {"FTP/1.0 200 OK\r\nA: b\r\n\r\nbody", "garbage\r\n\r\n", "HTTP/1.1 abc\r\n\r\n"}) {
        LoopbackServer server([&](const std::string&) { return Answer(reply); });
        const Util::Response response = Util::Transfer(LocalRequest(server.Port()));
        EXPECT_EQ(response.body, "Invalid response") << reply;
        EXPECT_TRUE(response.headers.empty()) << reply;
    }
}

TEST(HttpTransfer, FailuresBecomeTheBodyText)
{
    Util::Request noHost = LocalRequest(UnusedPort());
    noHost.headers.erase("Host");
    // Without a Host header the request cannot be sent; status stays 0 and the error text becomes
    // the body.
    const Util::Response missingHost = Util::Transfer(noHost);
    EXPECT_EQ(missingHost.status, 0);
    EXPECT_EQ(missingHost.body, "invalid map<K, T> key");

    // Nothing listens on UnusedPort, so the connect fails and its message is the body.
    const Util::Response refused = Util::Transfer(LocalRequest(UnusedPort()));
    EXPECT_EQ(refused.status, 0);
    EXPECT_EQ(refused.body, "Connection refused");

    // The status line stays when the reply breaks off later.
    LoopbackServer cut([](const std::string&) { return Answer("HTTP/1.1 200 OK\r\nServer: x\r\n"); });
    // The server sends a status line and one header, then closes before a blank line ends the
    // head, so reading stops at end of file after the status was parsed.
    const Util::Response cutShort = Util::Transfer(LocalRequest(cut.Port()));
    EXPECT_EQ(cutShort.status, 200);
    EXPECT_EQ(cutShort.body, "End of file");
}

TEST(HttpTransfer, LineBreaksInTheRequestLineOrHeadersAreNotSent)
{
    LoopbackServer server([](const std::string&) { return Answer("HTTP/1.1 200 OK\r\n\r\nbody"); });
    // Each case puts a CR or LF into one part of the request line or into a header name or value.
    const struct {
        const char* name;
        void (*spoil)(Util::Request&);
    } cases[] = {
        {"path", [](Util::Request& r) { r.path = "/a HTTP/1.1\r\nX-Injected: 1\r\n\r\nGET /b"; }},
        {"method", [](Util::Request& r) { r.method = "GET\n"; }},
        {"version", [](Util::Request& r) { r.version = "HTTP/1.1\r"; }},
        {"header value", [](Util::Request& r) { r.headers["Range"] = "bytes=0-1\r\nCookie: stolen"; }},
        {"header name", [](Util::Request& r) { r.headers["X\nY"] = "1"; }},
    };
    for (const auto& c : cases) {
        Util::Request request = LocalRequest(server.Port());
        c.spoil(request);
        const Util::Response response = Util::Transfer(request);
        EXPECT_EQ(response.status, 0) << c.name;
        EXPECT_EQ(response.body, "Invalid request") << c.name;
    }
    // The server recorded nothing, so none of the spoiled requests was sent.
    EXPECT_TRUE(server.Requests().empty());
}

TEST(HttpTransfer, EmptyHostFailsInsteadOfReachingThisMachine)
{
    LoopbackServer server([](const std::string&) { return Answer("HTTP/1.1 200 OK\r\n\r\nlocal"); });
    Util::Request request = LocalRequest(server.Port());
    request.headers["Host"] = "";

    // An empty Host does not fall back to the local machine: the name lookup fails and the
    // listening server records nothing.
    const Util::Response response = Util::Transfer(request);
    EXPECT_EQ(response.status, 0);
    EXPECT_EQ(response.body, "Host not found (authoritative)");
    EXPECT_TRUE(server.Requests().empty());
}

TEST(HttpTransfer, SilentServerEndsInTimeOut)
{
    // The reply is marked silent, so the server reads the request and holds the connection open
    // without answering.
    LoopbackServer server([](const std::string&) { return LoopbackServer::Reply{"", true}; });
    const Util::HttpTimeouts limits{2s, 300ms};

    const auto start = std::chrono::steady_clock::now();
    const Util::Response response = Util::Transfer(LocalRequest(server.Port()), limits);
    const auto elapsed = std::chrono::steady_clock::now() - start;

    EXPECT_EQ(response.status, 0);
    EXPECT_EQ(response.body, "Connection timed out");
    // The lower bound checks that the call waited at least the shorter 300 ms limit instead of
    // failing at once; the upper bound checks that it did not hang.
    EXPECT_GE(elapsed, 300ms);
    EXPECT_LT(elapsed, 10s);
}

TEST(HttpTransfer, UnansweredConnectEndsInTimeOut)
{
    // A listener whose accept queue is full drops further connection attempts unanswered.
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // A backlog of 0 keeps the accept queue as short as the kernel allows, and nothing ever calls
    // accept on this listener.
    ASSERT_EQ(listen(listener, 0), 0);
    socklen_t size = sizeof address;
    // Port 0 was bound, so the port the kernel chose is read back to aim the request at this
    // listener.
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
    std::vector<int> fillers;
    for (int i = 0; i < 2; ++i) {
        // The non-blocking fillers return from connect at once and take up the queue; they are
        // closed only after the transfer.
        fillers.push_back(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
        connect(fillers.back(), reinterpret_cast<sockaddr*>(&address), sizeof address);
    }

    const auto start = std::chrono::steady_clock::now();
    // Both limits are 300 ms, so the dropped connect attempt has to end in a timeout well inside
    // the 10 s bound.
    const Util::Response response =
        Util::Transfer(LocalRequest(std::to_string(ntohs(address.sin_port))), Util::HttpTimeouts{300ms, 300ms});
    const auto elapsed = std::chrono::steady_clock::now() - start;

    EXPECT_EQ(response.body, "Connection timed out");
    EXPECT_LT(elapsed, 10s);
    for (const int fd : fillers)
        close(fd);
    close(listener);
}

TEST(HttpDownloadResource, UsesThePortOfTheUrlAndTheBareHostName)
{
    LoopbackServer server([](const std::string& request) {
        // Requests for /missing get a 404, and every other path gets 200 with "content".
        return Answer(request.rfind("GET /missing ", 0) == 0 ? "HTTP/1.1 404 Not Found\r\n\r\ngone"
                                                             : "HTTP/1.1 200 OK\r\n\r\ncontent");
    });
    const std::string base = "http://127.0.0.1:" + server.Port();

    EXPECT_EQ(Util::DownloadResource(base + "/dir/file.txt"), "content");
    // A URL with no path still sends "/" as the request path.
    EXPECT_EQ(Util::DownloadResource(base), "content");
    // A 404 yields empty text rather than the reply's body.
    EXPECT_EQ(Util::DownloadResource(base + "/missing"), "");

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    // The head carries the port only in the connection, not in the Host header, and has no
    // Content-Length for a GET without a body.
    EXPECT_EQ(requests[0].substr(0, requests[0].find("\r\n\r\n")),
              "GET /dir/file.txt HTTP/1.1\r\nAccept: */*\r\nHost: 127.0.0.1\r\nConnection: close");
    EXPECT_EQ(requests[1].rfind("GET / HTTP/1.1\r\n", 0), 0u);
}

TEST(HttpDownloadResource, FailuresGiveEmptyText)
{
    LoopbackServer reset([](const std::string&) {
        // The reply promises 100 bytes, sends seven and then resets the connection, so the body
        // read fails part way.
        return LoopbackServer::Reply{"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npartial", false, true};
    });
    EXPECT_EQ(Util::DownloadResource("http://127.0.0.1:" + reset.Port() + "/"), "");
    EXPECT_EQ(Util::DownloadResource("http://127.0.0.1:" + UnusedPort() + "/"), "");
    // A scheme other than http is refused with empty text as well.
    EXPECT_EQ(Util::DownloadResource("ftp://127.0.0.1/"), "");
}

TEST(HttpUrlEncode, KeepsOnlyAlphanumericsAndSixMarks)
{
    // Alphanumerics and ~!*()' pass through. Every other byte, including -._/ and each byte of a
    // multi-byte UTF-8 character, becomes % followed by two lowercase hex digits.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"AZaz09", "AZaz09"},
        {"~!*()'", "~!*()'"},
        {" ", "%20"},
        {"-._/", "%2d%2e%5f%2f"},
        {"\xE4\xB8\xAD", "%e4%b8%ad"},
        {std::string("a\0b", 3), "a%00b"},
        {"a+b=c&d", "a%2bb%3dc%26d"},
    };
    for (const auto& [text, encoded] : cases)
        EXPECT_EQ(Util::UrlEncode(text), encoded) << text;
}

} // namespace
