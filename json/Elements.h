#pragma once

#include <concepts>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "json/Exception.h"

// The JSON value model. Every type is a plain value: copying copies the whole tree.
//
// Reading goes through const references: a const lookup of a missing member throws
// json::Exception("Object member not found: " + name), and a cast of an UnknownElement to a
// type it does not hold throws json::Exception("Bad cast"). The non-const operator[] of an
// Object inserts a Null member when the name is missing, which is meant for building:
//     json::Object request;
//     request["method"] = json::String("getcount");
//     const json::Object& reply = ...;
//     json::Number count = reply["count"];       // throws when missing or not a number
//     double value = count.Value();
namespace json {

class UnknownElement;

// A JSON object: named members kept in insertion order, each name once.
class Object {
public:
    struct Member; // { std::string name; UnknownElement element; }
    using iterator = std::vector<Member>::iterator;
    using const_iterator = std::vector<Member>::const_iterator;

    Object() = default;
    // Members in the given order; a later member whose name came before replaces that
    // member's element and keeps its place.
    explicit Object(std::vector<Member> members);
    Object(std::initializer_list<Member> members);

    iterator Begin();
    iterator End();
    const_iterator Begin() const;
    const_iterator End() const;
    iterator begin();
    iterator end();
    const_iterator begin() const;
    const_iterator end() const;

    std::size_t Size() const;
    bool Empty() const;

    // End() when there is no member of that name.
    iterator Find(std::string_view name);
    const_iterator Find(std::string_view name) const;

    // Appends a member, or replaces the element of the member with its name in place.
    iterator Insert(Member member);
    iterator Erase(const_iterator where);
    void Clear();

    // Appends a Null member when the name is missing. Appending may move the members, so a
    // reference taken from this object before (object["new"] = object["old"] takes one) dangles.
    UnknownElement& operator[](std::string_view name);
    // Throws json::Exception("Object member not found: " + name) when the name is missing.
    const UnknownElement& operator[](std::string_view name) const;

    // Equal when the members are equal in the same order.
    friend bool operator==(const Object& left, const Object& right);

private:
    std::vector<Member> members_;
};

// A JSON array: elements in order.
class Array {
public:
    using iterator = std::vector<UnknownElement>::iterator;
    using const_iterator = std::vector<UnknownElement>::const_iterator;

    Array() = default;
    explicit Array(std::vector<UnknownElement> elements);

    iterator Begin();
    iterator End();
    const_iterator Begin() const;
    const_iterator End() const;
    iterator begin();
    iterator end();
    const_iterator begin() const;
    const_iterator end() const;

    std::size_t Size() const;
    bool Empty() const;

    // Appends the element; the second form inserts it before `where`.
    iterator Insert(UnknownElement element);
    iterator Insert(UnknownElement element, const_iterator where);
    void push_back(UnknownElement element);
    iterator Erase(const_iterator where);
    void Clear();

    // Both throw json::Exception("Array index out of range: " + index) past the end.
    UnknownElement& operator[](std::size_t index);
    const UnknownElement& operator[](std::size_t index) const;

    friend bool operator==(const Array& left, const Array& right);

private:
    std::vector<UnknownElement> elements_;
};

// A JSON number; always a double, as on the wire.
class Number {
public:
    Number(double value = 0.0) : value_(value) {}
    double Value() const { return value_; }
    double& Value() { return value_; }
    friend bool operator==(const Number&, const Number&) = default;

private:
    double value_;
};

// A JSON string: raw bytes in whatever encoding the field uses (UTF-8 or GBK), never
// validated or re-encoded.
class String {
public:
    String(std::string value = {}) : value_(std::move(value)) {}
    const std::string& Value() const { return value_; }
    std::string& Value() { return value_; }
    friend bool operator==(const String&, const String&) = default;

private:
    std::string value_;
};

class Boolean {
public:
    Boolean(bool value = false) : value_(value) {}
    bool Value() const { return value_; }
    bool& Value() { return value_; }
    friend bool operator==(const Boolean&, const Boolean&) = default;

private:
    bool value_;
};

class Null {
public:
    friend bool operator==(const Null&, const Null&) = default;
};

// The types an UnknownElement can hold.
template <class T>
concept ElementType = std::same_as<T, Object> || std::same_as<T, Array> || std::same_as<T, Number> ||
    std::same_as<T, String> || std::same_as<T, Boolean> || std::same_as<T, Null>;

// Any JSON value; Null when default-constructed. Casts to a type it does not hold throw
// json::Exception("Bad cast"); nothing is ever converted.
class UnknownElement {
public:
    UnknownElement() = default;
    UnknownElement(Object value);
    UnknownElement(Array value);
    UnknownElement(Number value);
    UnknownElement(String value);
    UnknownElement(Boolean value);
    UnknownElement(Null value);

    template <ElementType T>
    bool Is() const
    {
        return std::holds_alternative<T>(value_);
    }

    template <ElementType T>
    const T& As() const
    {
        if (const T* value = std::get_if<T>(&value_))
            return *value;
        throw Exception(kBadCast);
    }

    template <ElementType T>
    T& As()
    {
        return const_cast<T&>(std::as_const(*this).As<T>());
    }

    operator const Object&() const { return As<Object>(); }
    operator const Array&() const { return As<Array>(); }
    operator const Number&() const { return As<Number>(); }
    operator const String&() const { return As<String>(); }
    operator const Boolean&() const { return As<Boolean>(); }
    operator const Null&() const { return As<Null>(); }
    operator Object&() { return As<Object>(); }
    operator Array&() { return As<Array>(); }
    operator Number&() { return As<Number>(); }
    operator String&() { return As<String>(); }
    operator Boolean&() { return As<Boolean>(); }
    operator Null&() { return As<Null>(); }

    // Member and element access of a held Object or Array, with their rules.
    UnknownElement& operator[](std::string_view name) { return As<Object>()[name]; }
    const UnknownElement& operator[](std::string_view name) const { return As<Object>()[name]; }
    UnknownElement& operator[](std::size_t index) { return As<Array>()[index]; }
    const UnknownElement& operator[](std::size_t index) const { return As<Array>()[index]; }

    // Calls visitor with the held value (const Object&, const Array&, ...).
    template <class Visitor>
    decltype(auto) Visit(Visitor&& visitor) const
    {
        return std::visit(std::forward<Visitor>(visitor), value_);
    }

    friend bool operator==(const UnknownElement&, const UnknownElement&) = default;

private:
    std::variant<Null, Object, Array, Number, String, Boolean> value_;
};

struct Object::Member {
    std::string name;
    UnknownElement element;
    friend bool operator==(const Member&, const Member&) = default;
};

// Bodies that need Member and UnknownElement complete.
inline Object::iterator Object::Begin()
{
    return members_.begin();
}
inline Object::iterator Object::End()
{
    return members_.end();
}
inline Object::const_iterator Object::Begin() const
{
    return members_.begin();
}
inline Object::const_iterator Object::End() const
{
    return members_.end();
}
inline Object::iterator Object::begin()
{
    return members_.begin();
}
inline Object::iterator Object::end()
{
    return members_.end();
}
inline Object::const_iterator Object::begin() const
{
    return members_.begin();
}
inline Object::const_iterator Object::end() const
{
    return members_.end();
}
inline std::size_t Object::Size() const
{
    return members_.size();
}
inline bool Object::Empty() const
{
    return members_.empty();
}
inline void Object::Clear()
{
    members_.clear();
}

inline Array::iterator Array::Begin()
{
    return elements_.begin();
}
inline Array::iterator Array::End()
{
    return elements_.end();
}
inline Array::const_iterator Array::Begin() const
{
    return elements_.begin();
}
inline Array::const_iterator Array::End() const
{
    return elements_.end();
}
inline Array::iterator Array::begin()
{
    return elements_.begin();
}
inline Array::iterator Array::end()
{
    return elements_.end();
}
inline Array::const_iterator Array::begin() const
{
    return elements_.begin();
}
inline Array::const_iterator Array::end() const
{
    return elements_.end();
}
inline std::size_t Array::Size() const
{
    return elements_.size();
}
inline bool Array::Empty() const
{
    return elements_.empty();
}
inline void Array::Clear()
{
    elements_.clear();
}

inline UnknownElement::UnknownElement(Object value) : value_(std::move(value))
{}
inline UnknownElement::UnknownElement(Array value) : value_(std::move(value))
{}
inline UnknownElement::UnknownElement(Number value) : value_(value)
{}
inline UnknownElement::UnknownElement(String value) : value_(std::move(value))
{}
inline UnknownElement::UnknownElement(Boolean value) : value_(value)
{}
inline UnknownElement::UnknownElement(Null value) : value_(value)
{}

} // namespace json
