#pragma once

#include <ostream>

#include "json/Elements.h"

namespace json {

// Writes the indented text form that the telephone and the call-record index expect:
//   {
//   <TAB>"method" : "getcount",
//   <TAB>"data" : {
//   <TAB><TAB>"count" : 0
//   <TAB>}
//   }
// One tab per nesting level, LF line ends, no line end after the outer value, "{}" and "[]"
// when empty. Numbers print as a stream prints a double at precision 20 ("500001", "0.5").
// String bytes pass unchanged except for the escapes \" \\ \b \f \n \r \t and \u00XX for
// the other control bytes; names are escaped the same way.
class Writer {
public:
    // Throw json::Exception for a NaN or infinite number; nothing is written then.
    static void Write(const Object& object, std::ostream& out);
    static void Write(const Array& array, std::ostream& out);
    static void Write(const UnknownElement& element, std::ostream& out);
    // The text an element has inside containers `level` deep: its inner lines indented by that
    // many tabs more, its first line not at all, as the writer puts it there.
    static void WriteNested(const UnknownElement& element, unsigned level, std::ostream& out);
};

} // namespace json
