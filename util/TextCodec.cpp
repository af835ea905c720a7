// Conversions between wide strings, UTF-8 and the ANSI code page (always GBK here).
#include <algorithm>
#include <cerrno>
#include <iconv.h>

#include "util/StringOp.h"

namespace Util::Text::StringOp {
namespace {

constexpr wchar_t kReplacement = 0xFFFD;
constexpr wchar_t kMaxCodePoint = 0x10FFFF;

// One iconv descriptor per thread and direction; iconv state is not shareable between threads.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter()
    {
        if (valid())
            iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts as much as possible; returns false on an invalid or incomplete input sequence,
    // leaving `in`/`inLeft` at the offending position.
    bool step(char*& in, size_t& inLeft, char*& out, size_t& outLeft)
    {
        return iconv(cd_, &in, &inLeft, &out, &outLeft) != static_cast<size_t>(-1) || errno == E2BIG;
    }
    void reset() { iconv(cd_, nullptr, nullptr, nullptr, nullptr); }

private:
    iconv_t cd_;
};

Converter& gbkToWide()
{
    thread_local Converter converter("WCHAR_T", "GBK");
    return converter;
}

Converter& wideToGbk()
{
    thread_local Converter converter("GBK", "WCHAR_T");
    return converter;
}

} // namespace

std::wstring ToUnicode(const std::string& ansi)
{
    std::wstring result;
    if (ansi.empty())
        return result;
    Converter& conv = gbkToWide();
    if (!conv.valid()) {
        // Without the GBK tables each byte stands for itself (as Latin-1), never a negative unit.
        for (const char c : ansi)
            result += static_cast<wchar_t>(static_cast<unsigned char>(c));
        return result;
    }
    conv.reset();
    result.resize(ansi.size());
    char* in = const_cast<char*>(ansi.data());
    size_t inLeft = ansi.size();
    char* outStart = reinterpret_cast<char*>(result.data());
    char* out = outStart;
    size_t outLeft = result.size() * sizeof(wchar_t);
    while (inLeft > 0) {
        if (!conv.step(in, inLeft, out, outLeft)) {
            // A byte GBK cannot decode (or a lead byte cut off at the end) becomes "?".
            *reinterpret_cast<wchar_t*>(out) = L'?';
            out += sizeof(wchar_t);
            outLeft -= sizeof(wchar_t);
            ++in;
            --inLeft;
            conv.reset();
        }
    }
    result.resize(static_cast<size_t>(out - outStart) / sizeof(wchar_t));
    return result;
}

std::string FromUnicode(const std::wstring& text)
{
    std::string result;
    if (text.empty())
        return result;
    Converter& conv = wideToGbk();
    if (!conv.valid())
        return ToUTF8(text);
    conv.reset();
    // GBK needs at most two bytes a character.
    result.resize(text.size() * 2);
    char* in = reinterpret_cast<char*>(const_cast<wchar_t*>(text.data()));
    size_t inLeft = text.size() * sizeof(wchar_t);
    char* out = result.data();
    size_t outLeft = result.size();
    while (inLeft > 0) {
        if (!conv.step(in, inLeft, out, outLeft)) {
            // A character GBK lacks becomes its default character.
            *out++ = '?';
            --outLeft;
            in += sizeof(wchar_t);
            inLeft -= sizeof(wchar_t);
            conv.reset();
        }
    }
    result.resize(static_cast<size_t>(out - result.data()));
    return result;
}

std::string ToUTF8(const std::wstring& text)
{
    std::string out;
    out.reserve(text.size() * 3);
    for (wchar_t ch : text) {
        auto u = static_cast<unsigned long>(static_cast<unsigned int>(ch));
        if (u > static_cast<unsigned long>(kMaxCodePoint))
            u = kReplacement;
        if (u <= 0x7F) {
            out += static_cast<char>(u);
        } else if (u <= 0x7FF) {
            out += static_cast<char>(0xC0 | (u >> 6));
            out += static_cast<char>(0x80 | (u & 0x3F));
        } else if (u <= 0xFFFF) {
            out += static_cast<char>(0xE0 | (u >> 12));
            out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (u & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (u >> 18));
            out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    return out;
}

std::wstring FromUTF8(const std::string& utf8)
{
    std::wstring out;
    // One character per lead byte: the exact length of valid text, which callers often keep.
    out.reserve(static_cast<std::size_t>(
        std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; })));
    const size_t size = utf8.size();
    size_t i = 0;
    while (i < size) {
        const auto b0 = static_cast<unsigned char>(utf8[i]);
        size_t length;
        unsigned long value;
        if (b0 < 0x80) {
            length = 1;
            value = b0;
        } else if ((b0 & 0xE0) == 0xC0) {
            length = 2;
            value = b0 & 0x1F;
        } else if ((b0 & 0xF0) == 0xE0) {
            length = 3;
            value = b0 & 0x0F;
        } else if ((b0 & 0xF8) == 0xF0) {
            length = 4;
            value = b0 & 0x07;
        } else if ((b0 & 0xFC) == 0xF8) {
            length = 5;
            value = 0x110000; // never a character
        } else if ((b0 & 0xFE) == 0xFC) {
            length = 6;
            value = 0x110000;
        } else {
            // A stray continuation byte or 0xFE/0xFF stands alone.
            out += kReplacement;
            ++i;
            continue;
        }
        if (size - i < length) {
            // Cut off by the end of the text.
            out += kReplacement;
            break;
        }
        // Continuation bytes count by their low six bits only, unchecked.
        for (size_t k = 1; k < length; ++k)
            value = (value << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        out += value > static_cast<unsigned long>(kMaxCodePoint) ? kReplacement : static_cast<wchar_t>(value);
        i += length;
    }
    return out;
}

} // namespace Util::Text::StringOp
