#pragma once

#include <string>

#include "util/HttpClient.h"

// Pieces the download helpers share with the client; kept out of the library's interface.
namespace Util {

// The pieces of an "http://host[:port]/path" URL that a request needs.
struct HttpTarget {
    std::string host;
    std::string port = "80";
    std::string path = "/";
};

// The text after "http://" (nothing when the URL lacks it) up to the first "/" is the host, the rest
// the path ("/" when there is none); a ":" in the host starts the port.
HttpTarget SplitHttpUrl(const std::string& url);

// Transfer that also tells whether the exchange ran to the server's close: a reply cut short by a
// failure keeps its status line, so the status alone cannot tell a whole body from an error text.
bool TransferComplete(const Request& request, const HttpTimeouts& timeouts, Response& response);

} // namespace Util
