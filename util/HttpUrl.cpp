#include "util/HttpDetail.h"

namespace Util {

HttpTarget SplitHttpUrl(const std::string& url)
{
    static const std::string scheme = "http://";

    HttpTarget target;
    // The scheme is searched for anywhere in the URL, not only at its start.
    const auto start = url.find(scheme);
    const std::string rest = start == std::string::npos ? std::string() : url.substr(start + scheme.size());

    const auto slash = rest.find('/');
    if (slash == std::string::npos) {
        target.host = rest;
    } else {
        target.host = rest.substr(0, slash);
        target.path = rest.substr(slash);
    }

    const auto colon = target.host.find(':');
    if (colon != std::string::npos) {
        target.port = target.host.substr(colon + 1);
        target.host.erase(colon);
    }
    return target;
}

} // namespace Util
