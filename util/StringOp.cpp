/*
 * Text helpers for the program. Numbers are read and printed in the C locale. Splitting, joining,
 * trimming and replacing work on narrow and wide strings through shared templates. There are also
 * path-name pieces, Base16 and Base64 coding, and a line breaker that inserts a delimiter wherever
 * a piece reaches a width measured by a TextMeasure. The line breaker caches the width of one
 * reference character in a process-wide atomic; ClearSingleChineseCharacterWidth resets it so the
 * next call measures again.
 */
#include "util/StringOp.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <set>
#include <stdexcept>

namespace Util::Text::StringOp {
namespace {

// Numbers are read and printed in the classic locale, whatever the user's locale says.
locale_t classicLocale()
{
    // The locale is created once, on first use, and never freed.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

std::string format(const char* pattern, auto... args)
{
    // The first call only measures: with a null buffer and size 0, snprintf returns the length and
    // writes nothing. Empty output and encoding errors both give "".
    const int length = std::snprintf(nullptr, 0, pattern, args...);
    if (length <= 0)
        return {};
    // One extra character holds snprintf's terminator and is cut off afterwards.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), pattern, args...);
    text.resize(static_cast<size_t>(length));
    return text;
}

template <typename S>
std::vector<S> splitBy(const S& text, const std::vector<S>& delimiters)
{
    std::vector<S> pieces;
    size_t position = 0;
    for (;;) {
        size_t found = S::npos;
        size_t delimiterLength = 0;
        // The first delimiter of the list that occurs at all wins, even when another occurs earlier.
        for (const S& delimiter : delimiters) {
            // Empty delimiters are skipped, so a list of only empty ones returns the whole text as
            // one piece.
            if (delimiter.empty())
                continue;
            found = text.find(delimiter, position);
            if (found != S::npos) {
                delimiterLength = delimiter.size();
                break;
            }
        }
        if (found == S::npos) {
            // Text with no delimiter gives one piece, and a trailing delimiter gives a final empty
            // piece.
            pieces.push_back(text.substr(position));
            return pieces;
        }
        // With delimiters {",", ";"}, "a;b,c" is first cut at ",", giving "a;b", and then "c".
        pieces.push_back(text.substr(position, found - position));
        position = found + delimiterLength;
    }
}

template <typename S>
S mergeWith(const std::vector<S>& pieces, const S& delimiter)
{
    S out;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            out += delimiter;
        out += pieces[i];
    }
    return out;
}

template <typename S>
S trimSet(const S& text, const S& characters)
{
    if (text.empty() || characters.empty())
        return text;
    const size_t first = text.find_first_not_of(characters);
    if (first == S::npos)
        return text; // only trim characters: unchanged
    const size_t last = text.find_last_not_of(characters);
    return text.substr(first, last - first + 1);
}

template <typename S>
S replaceAll(const S& text, const S& from, const S& to)
{
    if (from.empty())
        return text;
    S out = text;
    // An occurrence that a replacement forms with the text around it is replaced too. That only
    // surely ends while each replacement shortens the text ("ab" to "bbaa" in "aab" grows for ever),
    // so a replacement as long as the pattern or longer is never searched again: one pass.
    const bool rescan = to.size() < from.size();
    size_t position = out.find(from);
    while (position != S::npos) {
        out.replace(position, from.size(), to);
        // Replacing "aa" with "a" in "aaaa": the first replace gives "aaa" and resumes at 0, the
        // next gives "aa", then "a". A single pass would stop at "aa".
        const size_t resume =
            rescan ? (position + 1 >= from.size() ? position + 1 - from.size() : 0) : position + to.size();
        position = out.find(from, resume);
    }
    return out;
}

} // namespace

int ToInt(const std::string& text, unsigned base)
{
    // Base 0 lets strtol choose the base from the prefix. Text without digits also gives 0.
    if (base == 1 || base > 36)
        return 0;
    const long value = strtol_l(text.c_str(), nullptr, static_cast<int>(base), classicLocale());
    // Results beyond the int range are clamped, so "99999999999" gives INT_MAX.
    return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

int ToInt(const std::wstring& text, unsigned base)
{
    return ToInt(ToUTF8(text), base);
}

double ToDouble(const std::string& text)
{
    // Text that does not parse gives 0.0; characters after the number are ignored.
    return strtod_l(text.c_str(), nullptr, classicLocale());
}

double ToDouble(const std::wstring& text)
{
    return ToDouble(ToUTF8(text));
}

std::string FromIntU(int value)
{
    return format("%d", value);
}

std::wstring FromInt(int value, wchar_t pad, unsigned width)
{
    // Any nonzero pad gives zero padding, and the width includes the sign: (7, '0', 3) gives
    // "007", and -7 gives "-07".
    if (pad == 0)
        return FromUTF8(format("%d", value));
    // The text lives in 32 characters, so wider padding is cut to fit.
    const int digits = static_cast<int>(std::min(width, 31u));
    return FromUTF8(format("%0*d", digits, value));
}

std::string FromDoubleU(double value, unsigned decimals)
{
    // At most 63 decimals are printed.
    const int precision = static_cast<int>(std::min(decimals, 63u));
    // uselocale changes only this thread's locale, and the previous one is restored right after.
    locale_t previous = uselocale(classicLocale());
    std::string text = format("%.*f", precision, value);
    uselocale(previous);
    return text;
}

std::wstring FromDouble(double value, unsigned decimals)
{
    return FromUTF8(FromDoubleU(value, decimals));
}

std::wstring ToUpper(const std::wstring& text)
{
    std::wstring out = text;
    // Only ASCII letters change.
    for (wchar_t& ch : out)
        if (ch >= L'a' && ch <= L'z')
            ch = static_cast<wchar_t>(ch - L'a' + L'A');
    return out;
}

std::wstring ToLower(const std::wstring& text)
{
    std::wstring out = text;
    for (wchar_t& ch : out)
        if (ch >= L'A' && ch <= L'Z')
            ch = static_cast<wchar_t>(ch - L'A' + L'a');
    return out;
}

std::vector<std::string> Split(const std::string& text, unsigned size)
{
    // A size of 0 returns the whole text as one piece.
    if (size == 0)
        return {text};
    std::vector<std::string> pieces;
    size_t position = 0;
    // The last piece is always shorter than size: an exact multiple ends with an empty piece.
    for (;;) {
        // Piece size 4 turns "abcdef" into "abcd" and "ef"; piece size 2 turns "abcd" into "ab",
        // "cd" and "".
        std::string piece = text.substr(std::min(position, text.size()), size);
        const bool last = piece.size() < size;
        pieces.push_back(std::move(piece));
        if (last)
            return pieces;
        position += size;
    }
}

std::vector<std::string> Split(const std::string& text, const std::string& delimiter)
{
    return splitBy(text, std::vector<std::string>{delimiter});
}

std::vector<std::wstring> Split(const std::wstring& text, const std::wstring& delimiter)
{
    return splitBy(text, std::vector<std::wstring>{delimiter});
}

std::vector<std::string> Split(const std::string& text, const std::vector<std::string>& delimiters)
{
    return splitBy(text, delimiters);
}

std::vector<std::wstring> Split(const std::wstring& text, const std::vector<std::wstring>& delimiters)
{
    return splitBy(text, delimiters);
}

std::string Merge(const std::vector<std::string>& pieces, const std::string& delimiter)
{
    return mergeWith(pieces, delimiter);
}

std::wstring Merge(const std::vector<std::wstring>& pieces, const std::wstring& delimiter)
{
    return mergeWith(pieces, delimiter);
}

std::string Trim(const std::string& text, const std::string& characters)
{
    return trimSet(text, characters);
}

std::wstring Trim(const std::wstring& text, const std::wstring& characters)
{
    return trimSet(text, characters);
}

std::string Replace(const std::string& text, const std::string& from, const std::string& to)
{
    return replaceAll(text, from, to);
}

std::wstring Replace(const std::wstring& text, const std::wstring& from, const std::wstring& to)
{
    return replaceAll(text, from, to);
}

std::wstring FilterSpecChar(const std::wstring& text, const std::wstring& characters)
{
    // At most one character is removed: the first occurrence of the first listed character that
    // the text holds. "a-b-c" with "-" gives "ab-c".
    for (wchar_t ch : characters) {
        const size_t position = text.find(ch);
        if (position != std::wstring::npos) {
            std::wstring out = text;
            out.erase(position, 1);
            return out;
        }
    }
    return text;
}

std::wstring TrimExtName(const std::wstring& path)
{
    // The last dot anywhere in the path counts, so "a.b/c" gives "a".
    const size_t dot = path.rfind(L'.');
    return dot == std::wstring::npos ? path : path.substr(0, dot);
}

std::wstring GetExtName(const std::wstring& path)
{
    const size_t dot = path.rfind(L'.');
    return dot == std::wstring::npos ? std::wstring() : path.substr(dot + 1);
}

std::wstring GetFileName(const std::wstring& path)
{
    // A forward slash is used whenever one is present, so "a\b/c" gives "c", while "a/b\c" gives
    // "b\c".
    size_t separator = path.rfind(L'/');
    if (separator == std::wstring::npos)
        separator = path.rfind(L'\\');
    return separator == std::wstring::npos ? path : path.substr(separator + 1);
}

std::vector<std::wstring> SplitFileName(const std::wstring& path)
{
    const std::wstring name = GetFileName(path);
    const std::wstring folder =
        name.size() < path.size() ? path.substr(0, path.size() - name.size() - 1) : std::wstring();
    const std::wstring extension = GetExtName(name);
    const std::wstring base = name.find(L'.') == std::wstring::npos ? name : name.substr(0, name.rfind(L'.'));
    return {folder, base, extension};
}

std::string ToBase16(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        out += digits[b >> 4];
        out += digits[b & 0x0F];
    }
    return out;
}

namespace {
constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int base64Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}
} // namespace

std::string ToBase64(const std::string& bytes)
{
    std::string out;
    // Four symbols are written for each started group of three bytes.
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const unsigned value = (static_cast<unsigned char>(bytes[i]) << 16) |
            (static_cast<unsigned char>(bytes[i + 1]) << 8) | static_cast<unsigned char>(bytes[i + 2]);
        out += kBase64Alphabet[(value >> 18) & 0x3F];
        out += kBase64Alphabet[(value >> 12) & 0x3F];
        out += kBase64Alphabet[(value >> 6) & 0x3F];
        out += kBase64Alphabet[value & 0x3F];
    }
    const size_t rest = bytes.size() - i;
    // One leftover byte gives two symbols and "==", two bytes give three symbols and "="; "M" (77)
    // gives 19 and 16, which is "TQ==".
    if (rest > 0) {
        unsigned value = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest == 2)
            value |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += kBase64Alphabet[(value >> 18) & 0x3F];
        out += kBase64Alphabet[(value >> 12) & 0x3F];
        out += rest == 2 ? kBase64Alphabet[(value >> 6) & 0x3F] : '=';
        out += '=';
    }
    return out;
}

std::string FromBase64(const std::string& text)
{
    std::string out;
    out.reserve(text.size() / 4 * 3);
    unsigned value = 0;
    int bits = 0;
    size_t symbols = 0;
    size_t padding = 0;
    for (char c : text) {
        // Line breaks are skipped, so wrapped input decodes.
        if (c == '\r' || c == '\n')
            continue;
        if (c == '=') {
            ++padding;
            continue;
        }
        const int digit = base64Value(c);
        // Any symbol after an "=" is rejected, so padding can only come at the end.
        if (digit < 0 || padding > 0)
            throw std::runtime_error(std::string("Decoding error: invalid character '") + c + "' in Base64 input");
        ++symbols;
        value = (value << 6) | static_cast<unsigned>(digit);
        bits += 6;
        // Each symbol adds 6 bits. Once 8 or more are gathered, the top 8 become a byte and the
        // rest wait; bits left over at the end are dropped.
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((value >> bits) & 0xFF);
        }
    }
    // A final group of one symbol cannot hold a byte. Missing padding is accepted, so "TQ" decodes
    // to "M".
    if (symbols % 4 == 1 || padding > 2)
        throw std::runtime_error("Decoding error: truncated Base64 input");
    return out;
}

namespace {
std::atomic<int> s_singleChineseCharacterWidth_{0};
} // namespace

void ClearSingleChineseCharacterWidth()
{
    s_singleChineseCharacterWidth_ = 0;
}

std::wstring InsertDelimeterByWidth(const Util::TextMeasure& dc, unsigned width, const std::wstring& text,
                                    const std::wstring& delimiter)
{
    // The reference width is measured on first use and reused by later calls, whichever dc they
    // pass, until ClearSingleChineseCharacterWidth resets it.
    if (s_singleChineseCharacterWidth_ == 0)
        s_singleChineseCharacterWidth_ = dc.TextWidth(std::wstring(1, wchar_t(0x823B)));
    if (text.empty())
        return {};
    // A failed measurement must not stall the loop: treat the reference as one unit wide.
    const long long g = std::max(1, s_singleChineseCharacterWidth_.load());
    const long long limit = width;

    std::vector<std::wstring> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t remaining = text.size() - start;
        auto clampCount = [remaining](long long count) {
            return static_cast<size_t>(std::clamp<long long>(count, 1, static_cast<long long>(remaining)));
        };
        // The first guess assumes every character is as wide as the reference: a width of 100 and
        // a reference of 12 give 8 characters.
        size_t count = clampCount(limit / g);
        // Counts already tried detect a guess that swings back and forth.
        std::set<size_t> tried;
        size_t bestFitting = 0; // longest try that fitted the width
        for (;;) {
            tried.insert(count);
            const bool reachesEnd = count >= remaining;
            const long long cx = dc.TextWidth(text.substr(start, count));
            if (cx <= limit)
                bestFitting = std::max(bestFitting, count);
            // k is how many reference widths the piece is short of (or, when negative, over) the
            // limit: with limit 100, cx 70 and g 12, k is 2, so two more characters are tried.
            const long long k = (limit - cx) / g;
            // The loop stops when the piece fills the line to within one reference width, when k
            // truncates to 0, or when the piece reaches the end of the text with room to spare.
            if ((cx >= limit - g && cx <= limit) || k == 0 || (reachesEnd && k > 0))
                break;
            const size_t next = clampCount(static_cast<long long>(count) + k);
            if (tried.count(next)) {
                // The count swings or cannot move: keep the longest fitting try, else one character.
                count = bestFitting > 0 ? bestFitting : 1;
                break;
            }
            count = next;
        }
        lines.push_back(text.substr(start, count));
        // Each line takes at least one character, so the loop advances even when one character is
        // wider than the limit.
        start += count;
    }
    return Merge(lines, delimiter);
}

} // namespace Util::Text::StringOp
