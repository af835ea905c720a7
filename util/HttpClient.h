#pragma once

#include <chrono>
#include <map>
#include <string>

// A small synchronous HTTP/1.1 client: one exchange per fresh TCP connection, the body read
// until the server closes it.
namespace Util {

struct Request {
    std::string port = "80";
    std::string method = "GET";
    // Sent as given: encode its parts with UrlEncode first.
    std::string path;
    std::string version = "HTTP/1.1";
    // Must hold "Host", the name or address to connect to.
    std::map<std::string, std::string> headers;
    std::string body;
};

struct Response {
    std::string version;
    // 0 until a status line has been read.
    int status = 0;
    // The rest of the status line as read: starts with the blank, ends with the CR.
    std::string message;
    // Value = everything after the first ":" of the line, leading blank and trailing CR included.
    std::map<std::string, std::string> headers;
    // The reply body, or the text of the failure that ended the exchange.
    std::string body;
};

// How long an exchange waits before it gives up, so that a silent server cannot hold the
// caller for ever. `connect` bounds name resolution plus connecting, except that a lookup already
// under way still ends only within the system resolver's own time-outs; `idle` bounds every wait
// for the next bytes to go out or come in, so a server that keeps sending is never cut off.
struct HttpTimeouts {
    std::chrono::milliseconds connect{std::chrono::seconds(10)};
    std::chrono::milliseconds idle{std::chrono::seconds(30)};
};

// One whole exchange. Never throws: a failure becomes the body's text, the fields read so far stay.
// A request with a CR or LF in its request line or a header field is not sent ("Invalid request").
Response Transfer(const Request& request, const HttpTimeouts& timeouts = {});

// Percent-encodes every byte except 0-9, A-Z, a-z and ~ ! * ( ) ', with lower-case hex digits.
std::string UrlEncode(const std::string& text);

// The body of a GET of an "http://host[:port]/path" URL when the status is 200, otherwise "".
std::string DownloadResource(const std::string& url);

} // namespace Util
