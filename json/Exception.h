#pragma once

#include <stdexcept>

namespace json {

// Every failure of the JSON library: a missing member ("Object member not found: " + name),
// a cast to the wrong type ("Bad cast"), an index past the end, a text that does not parse,
// a number the writer cannot represent.
class Exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The text of a cast to the wrong type.
inline constexpr const char* kBadCast = "Bad cast";

} // namespace json
