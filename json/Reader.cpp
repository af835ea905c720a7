#include "json/Reader.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <functional>
#include <iterator>
#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>
#include <string>
#include <vector>

namespace json {
namespace {

// Decimal exponent of the first significant digit of a syntactically valid JSON number
// ("0.05" gives -2, "123e5" gives 7), saturated far beyond the range of a double.
long long LeadingExponent(std::string_view number)
{
    const auto exponentMark = number.find_first_of("eE");
    const std::string_view mantissa = number.substr(0, exponentMark);
    const auto point = std::min(mantissa.find('.'), mantissa.size());
    const auto first = mantissa.find_first_of("123456789");
    long long magnitude =
        first < point ? static_cast<long long>(point - first) - 1 : -static_cast<long long>(first - point);
    if (exponentMark != std::string_view::npos) {
        std::string_view exponent = number.substr(exponentMark + 1);
        const bool negative = exponent.front() == '-';
        if (exponent.front() == '-' || exponent.front() == '+')
            exponent.remove_prefix(1);
        long long value = 0;
        for (const char digit : exponent)
            value = std::min(value * 10 + (digit - '0'), 1'000'000'000'000LL);
        magnitude += negative ? -value : value;
    }
    return magnitude;
}

// Builds the tree from RapidJSON's SAX events with a stack of open containers, so depth
// costs heap, not call stack. Given `each`, the text must be an array, and each of its elements
// goes to `each` as soon as it is complete instead of into the tree.
class TreeBuilder {
public:
    using Each = std::function<void(UnknownElement)>;

    TreeBuilder() = default;
    explicit TreeBuilder(const Each& each) : each_(&each) {}

    bool Null() { return Add(json::Null()); }
    bool Bool(bool value) { return Add(Boolean(value)); }

    // Numbers arrive as their text (kParseNumbersAsStringsFlag): RapidJSON 1.1's own conversion
    // overflows an int on extreme exponents, std::from_chars rounds correctly and reports range.
    bool RawNumber(const char* text, rapidjson::SizeType length, bool)
    {
        const std::string_view number(text, length);
        double value = 0.0;
        const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
        if (result.ec == std::errc::result_out_of_range) {
            if (LeadingExponent(number) >= 0)
                return Fail("Number out of range");
            value = number.front() == '-' ? -0.0 : 0.0; // too small for a double
        } else if (result.ec != std::errc() || result.ptr != number.data() + number.size()) {
            return Fail("Number out of range");
        }
        return Add(Number(value));
    }

    // Unused with kParseNumbersAsStringsFlag; RapidJSON's handler concept needs them.
    bool Int(int value) { return Add(Number(value)); }
    bool Uint(unsigned value) { return Add(Number(value)); }
    bool Int64(std::int64_t value) { return Add(Number(static_cast<double>(value))); }
    bool Uint64(std::uint64_t value) { return Add(Number(static_cast<double>(value))); }
    bool Double(double value) { return Add(Number(value)); }

    bool String(const char* text, rapidjson::SizeType length, bool)
    {
        return Add(json::String(std::string(text, length)));
    }

    bool Key(const char* text, rapidjson::SizeType length, bool)
    {
        Top().key.assign(text, length);
        return true;
    }

    bool StartObject() { return Open(true); }
    bool StartArray() { return Open(false); }

    bool EndObject(rapidjson::SizeType)
    {
        std::vector<Object::Member> members = TakeExactly(Top().members);
        --depth_;
        return Add(Object(std::move(members)));
    }

    bool EndArray(rapidjson::SizeType)
    {
        std::vector<UnknownElement> elements = TakeExactly(Top().elements);
        --depth_;
        return Add(Array(std::move(elements)));
    }

    UnknownElement& Root() { return root_; }
    const std::string& Failure() const { return failure_; }
    bool NotAnArray() const { return notAnArray_; }

private:
    // An open container. Those of each depth are kept and used again by the next container at
    // that depth, so their lists grow once, not once per object.
    struct Container {
        bool isObject = false;
        std::string key;
        std::vector<Object::Member> members;
        std::vector<UnknownElement> elements;
    };

    Container& Top() { return open_[depth_ - 1]; }

    // The values collected, moved into a list of their own size; the collecting list keeps its room.
    template <class T>
    static std::vector<T> TakeExactly(std::vector<T>& collected)
    {
        std::vector<T> taken(std::make_move_iterator(collected.begin()), std::make_move_iterator(collected.end()));
        collected.clear();
        return taken;
    }

    bool Open(bool isObject)
    {
        if (each_ && depth_ == 0 && isObject)
            return RefuseRoot();
        if (depth_ >= Reader::MaxDepth)
            return Fail("Nesting deeper than " + std::to_string(Reader::MaxDepth) + " levels");
        if (depth_ == open_.size())
            open_.emplace_back();
        open_[depth_++].isObject = isObject;
        return true;
    }

    bool Add(UnknownElement value)
    {
        if (each_ && depth_ == 1) {
            (*each_)(std::move(value));
            return true;
        }
        if (each_ && depth_ == 0 && !value.Is<Array>())
            return RefuseRoot();
        if (depth_ == 0)
            root_ = std::move(value);
        else if (Top().isObject)
            Top().members.push_back(Object::Member{std::move(Top().key), std::move(value)});
        else
            Top().elements.push_back(std::move(value));
        return true;
    }

    bool Fail(std::string reason)
    {
        failure_ = std::move(reason);
        return false;
    }

    bool RefuseRoot()
    {
        notAnArray_ = true;
        return false;
    }

    const Each* each_ = nullptr;
    std::vector<Container> open_;
    std::size_t depth_ = 0;
    UnknownElement root_;
    std::string failure_;
    bool notAnArray_ = false;
};

void Parse(std::string_view text, TreeBuilder& builder)
{
    // The stream reads as NUL past the end, which is where RapidJSON stops; a NUL before that
    // ends the parse early and is caught below.
    rapidjson::MemoryStream stream(text.data(), text.size());
    rapidjson::Reader reader;
    // No kParseValidateEncodingFlag: string bytes are copied as they are. Iterative parsing
    // keeps RapidJSON itself off the call stack for nested input.
    constexpr unsigned flags = rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag;
    const rapidjson::ParseResult result = reader.Parse<flags>(stream, builder);
    if (builder.NotAnArray())
        throw Exception(kBadCast);
    if (result.IsError()) {
        const std::string reason =
            builder.Failure().empty() ? std::string(rapidjson::GetParseError_En(result.Code())) : builder.Failure();
        throw Exception("JSON parse error at offset " + std::to_string(result.Offset()) + ": " + reason);
    }
    if (stream.Tell() != text.size())
        throw Exception("JSON parse error at offset " + std::to_string(stream.Tell()) + ": NUL byte in the text");
}

} // namespace

void Reader::Read(UnknownElement& element, std::istream& in)
{
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    Read(element, std::string_view(text));
}

void Reader::Read(UnknownElement& element, std::string_view text)
{
    TreeBuilder builder;
    Parse(text, builder);
    element = std::move(builder.Root());
}

void Reader::ReadElements(std::string_view text, const std::function<void(UnknownElement)>& each)
{
    TreeBuilder builder(each);
    Parse(text, builder);
}

} // namespace json
