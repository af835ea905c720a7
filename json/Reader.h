#pragma once

#include <cstddef>
#include <functional>
#include <istream>
#include <string_view>

#include "json/Elements.h"

namespace json {

// Parses JSON text into the value model. String bytes are taken as they stand (GBK or UTF-8,
// never validated); \uXXXX escapes become UTF-8. Numbers become doubles. A member name that
// appears twice keeps its first place and its last value.
//
// Every failure throws json::Exception and leaves the target unchanged: a text that does not
// parse, trailing content, nesting deeper than MaxDepth, a number outside the range of a
// double, or a value of another type than the target ("Bad cast").
class Reader {
public:
    // Objects and arrays nested deeper than this are refused, so hostile input cannot
    // exhaust the stack of whoever walks or destroys the tree.
    static constexpr std::size_t MaxDepth = 512;

    // The stream is read to its end.
    static void Read(UnknownElement& element, std::istream& in);
    static void Read(UnknownElement& element, std::string_view text);

    template <ElementType T>
    static void Read(T& value, std::istream& in)
    {
        UnknownElement element;
        Read(element, in);
        value = std::move(element.As<T>());
    }

    template <ElementType T>
    static void Read(T& value, std::string_view text)
    {
        UnknownElement element;
        Read(element, text);
        value = std::move(element.As<T>());
    }

    // Reads a text that is one array and hands each element to `each` as soon as it is
    // complete, so the whole array is never held at once. Fails as Read into an Array does, with
    // "Bad cast" for a text that is no array; the elements before a failure have been handed
    // over. An exception from `each` ends the reading and comes out of here.
    static void ReadElements(std::string_view text, const std::function<void(UnknownElement)>& each);
};

} // namespace json
