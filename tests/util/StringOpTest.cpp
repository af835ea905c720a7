/*
 * Tests the StringOp helpers: GBK and UTF-8 conversion to and from wide strings, number parsing
 * and formatting, ASCII case, splitting and merging, trimming, replacing, path pieces, Base16 and
 * Base64, and line breaking by measured width. bytes builds byte strings from integer values, so
 * expected encodings are exact. FixedWidth is a TextMeasure stub whose widths each line-breaking
 * case chooses. The line-breaking tests call ClearSingleChineseCharacterWidth before each case and
 * at the end, so no width kept from an earlier measure carries over into another case.
 */
#include "util/StringOp.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Util::Text::StringOp;

namespace {

std::string bytes(std::initializer_list<int> values)
{
    std::string out;
    // Each value is cast to char, so 0xD5, for example, becomes the byte 0xD5 whatever the sign of
    // char.
    for (int v : values)
        out += static_cast<char>(v);
    return out;
}

TEST(TextConversion, GbkAndUtf8OfKnownCharacters)
{
    const std::wstring zhang = L"\u5F20"; // 张
    EXPECT_EQ(FromUnicode(zhang), bytes({0xD5, 0xC5}));
    // ToUnicode and FromUnicode work on GBK bytes, while ToUTF8 and FromUTF8 work on UTF-8.
    EXPECT_EQ(ToUnicode(bytes({0xD5, 0xC5})), zhang);
    EXPECT_EQ(ToUTF8(zhang), bytes({0xE5, 0xBC, 0xA0}));
    EXPECT_EQ(FromUTF8(bytes({0xE5, 0xBC, 0xA0})), zhang);
    EXPECT_EQ(ToUTF8(L"\u00E9"), bytes({0xC3, 0xA9}));
    EXPECT_EQ(ToUTF8(L"\u4E2D"), bytes({0xE4, 0xB8, 0xAD}));
    EXPECT_EQ(ToUnicode(""), L"");
    EXPECT_EQ(FromUnicode(L""), "");
}

TEST(TextConversion, CodePointsAboveTheBmpTakeFourBytes)
{
    // The code point is held in one wchar_t, and the test expects both conversions to treat it as
    // a single unit.
    const std::wstring smile(1, wchar_t(0x1F600));
    EXPECT_EQ(ToUTF8(smile), bytes({0xF0, 0x9F, 0x98, 0x80}));
    EXPECT_EQ(FromUTF8(bytes({0xF0, 0x9F, 0x98, 0x80})), smile);
}

TEST(TextConversion, GbkStandsInWithQuestionMarks)
{
    // A character GBK lacks and a lone lead byte both become "?".
    EXPECT_EQ(FromUnicode(std::wstring(L"a") + wchar_t(0x1F600) + L"b"), "a?b");
    EXPECT_EQ(ToUnicode(bytes({'x', 0xD5})), L"x?");
    const std::string withNul = std::string("a\0b", 3);
    // The length is passed explicitly so the embedded NUL stays in the string, and the conversion
    // keeps it.
    EXPECT_EQ(ToUnicode(withNul), std::wstring(L"a\0b", 3));
}

TEST(TextConversion, BrokenUtf8NeverReadsPastTheEnd)
{
    // A truncated sequence, a stray continuation byte, an invalid lead byte and a five-byte form
    // each turn into a single U+FFFD. The rest of the input still decodes.
    const struct {
        std::string input;
        std::wstring expected;
    } cases[] = {
        {bytes({0xE5, 0xBC}), std::wstring(1, wchar_t(0xFFFD))},
        {bytes({'a', 0xF0}), std::wstring(L"a") + wchar_t(0xFFFD)},
        {bytes({0x80, 'b'}), std::wstring(1, wchar_t(0xFFFD)) + L"b"},
        {bytes({0xFF}), std::wstring(1, wchar_t(0xFFFD))},
        {bytes({0xF8, 0x80, 0x80, 0x80, 0x80}), std::wstring(1, wchar_t(0xFFFD))},
        {bytes({0xC0, 0x80}), std::wstring(1, wchar_t(0))}, // overlong forms decode as they stand
        {std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
    };
    // Failures print the input in Base16, since the input is not readable text.
    for (const auto& c : cases)
        EXPECT_EQ(FromUTF8(c.input), c.expected) << ToBase16(c.input);
}

TEST(Numbers, ParseAndFormat)
{
    // ToInt reads a leading number and stops at the first non-digit, returns 0 when there are no
    // digits, and clamps to the 32-bit int range.
    EXPECT_EQ(ToInt(std::string("12abc"), 10), 12);
    EXPECT_EQ(ToInt(std::string("abc"), 10), 0);
    EXPECT_EQ(ToInt(std::wstring(L" -3"), 10), -3);
    EXPECT_EQ(ToInt(std::string("99999999999"), 10), 2147483647);
    EXPECT_EQ(ToInt(std::string("-99999999999"), 10), -2147483647 - 1);
    EXPECT_DOUBLE_EQ(ToDouble(std::string("12.9")), 12.9);
    EXPECT_DOUBLE_EQ(ToDouble(std::wstring(L"x")), 0.0);

    // With L'1' the number is zero-padded to the width, and the sign counts toward it: -7 gives
    // "-07". With 0 the width of 12 adds nothing.
    EXPECT_EQ(FromInt(7, L'1', 3), L"007");
    EXPECT_EQ(FromInt(-7, L'1', 3), L"-07");
    EXPECT_EQ(FromInt(42, 0, 12), L"42");
    EXPECT_EQ(FromInt(5, 0, 12), L"5");
    EXPECT_EQ(FromInt(5, L'1', 4000000000u).size(), 31u); // padding beyond the buffer is cut
    EXPECT_EQ(FromIntU(-12), "-12");
    EXPECT_EQ(FromDouble(2.5, 2), L"2.50");
    // 1e300 has 301 integer digits; a point and one decimal bring the length to 303.
    EXPECT_EQ(FromDoubleU(1e300, 1).size(), 303u);
}

TEST(Case, OnlyAsciiLettersChange)
{
    EXPECT_EQ(ToUpper(L"ab\u00e9Z1"), L"AB\u00e9Z1");
    EXPECT_EQ(ToLower(L"AB\u00c9z1"), L"ab\u00c9z1");
}

TEST(Split, BySizeAlwaysEndsWithAShorterPiece)
{
    // Pieces are cut at 1948. A full piece is always followed by another, so an exact multiple
    // ends in an empty piece: 3896 gives 1948, 1948, 0.
    const struct {
        size_t length;
        std::vector<size_t> pieces;
    } cases[] = {
        {3896, {1948, 1948, 0}}, {3897, {1948, 1948, 1}}, {0, {0}}, {1947, {1947}}, {1948, {1948, 0}},
    };
    for (const auto& c : cases) {
        const auto pieces = Split(std::string(c.length, 'x'), 1948u);
        std::vector<size_t> sizes;
        for (const auto& p : pieces)
            sizes.push_back(p.size());
        EXPECT_EQ(sizes, c.pieces) << c.length;
    }
    // A size of 0 returns the whole string as a single piece.
    EXPECT_EQ(Split(std::string("abc"), 0u), std::vector<std::string>{"abc"});
}

TEST(Split, ByDelimitersKeepsEmptyPieces)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(Split(std::string(";a;"), std::string(";")), (V{"", "a", ""}));
    EXPECT_EQ(Split(std::string("a;;b"), std::string(";")), (V{"a", "", "b"}));
    // Empty input still yields one empty piece, and an empty delimiter leaves the string unsplit.
    EXPECT_EQ(Split(std::string(""), std::string(";")), (V{""}));
    EXPECT_EQ(Split(std::string("a;b"), std::string("")), (V{"a;b"}));
    // With this list, the split happens on ";" alone and "a,b" stays whole.
    EXPECT_EQ(Split(std::string("a,b;c"), V{";", ","}), (V{"a,b", "c"}));
    EXPECT_EQ(Split(std::string("a,b"), V{}), (V{"a,b"}));
    EXPECT_EQ(Split(std::wstring(L"\u5F20|\u4E09"), std::wstring(L"|")),
              (std::vector<std::wstring>{L"\u5F20", L"\u4E09"}));
    EXPECT_EQ(Merge(V{"a", "", "b"}, ";"), "a;;b");
    EXPECT_EQ(Merge(V{}, ";"), "");
}

TEST(Trim, SetOfCharacters)
{
    // A string made only of trimmed characters comes back unchanged rather than empty.
    EXPECT_EQ(Trim(std::string("  "), std::string(" ")), "  ");
    EXPECT_EQ(Trim(std::string(" a "), std::string(" ")), "a");
    EXPECT_EQ(Trim(std::string(" a "), std::string("")), " a ");
    EXPECT_EQ(Trim(std::wstring(L"\u00A0x y\u00A0"), std::wstring(L"\u00A0")), L"x y");
}

TEST(Replace, RepeatsFromTheStart)
{
    // The search restarts from the start after each replacement: "aab" becomes "ab", then "b".
    EXPECT_EQ(Replace(std::string("aab"), std::string("ab"), std::string("b")), "b");
    EXPECT_EQ(Replace(std::string("xyz"), std::string("ab"), std::string("b")), "xyz");
    EXPECT_EQ(Replace(std::wstring(L"a\\b\\c"), std::wstring(L"\\"), std::wstring(L"/")), L"a/b/c");
    // Patterns that would never end get one pass; an empty pattern changes nothing.
    EXPECT_EQ(Replace(std::string("aa"), std::string("a"), std::string("aa")), "aaaa");
    // One replacement gives "a" + "bbaa" = "abbaa", which again holds "ab" at its start, so a
    // single pass is kept.
    EXPECT_EQ(Replace(std::string("aab"), std::string("ab"), std::string("bbaa")), "abbaa");
    EXPECT_EQ(Replace(std::string("abc"), std::string(""), std::string("x")), "abc");
    // Only the first occurrence is removed: "a-b-c" becomes "ab-c".
    EXPECT_EQ(FilterSpecChar(L"a-b-c", L"-"), L"ab-c");
    EXPECT_EQ(FilterSpecChar(L"abc", L"-"), L"abc");
}

TEST(PathPieces, NamesExtensionsAndFolders)
{
    // The name is taken after the last '/' here, and the backslash in "c\\d" is kept.
    EXPECT_EQ(GetFileName(L"a\\b/c\\d"), L"c\\d");
    EXPECT_EQ(GetFileName(L"readme"), L"readme");
    // The extension is everything after the last '.', even across a backslash.
    EXPECT_EQ(GetExtName(L"C:\\a.b\\file"), L"b\\file");
    EXPECT_EQ(GetExtName(L"file"), L"");
    EXPECT_EQ(TrimExtName(L"/rec/a.mp3"), L"/rec/a");
    using V = std::vector<std::wstring>;
    // Splits into folder, name and extension at the last separator and the last dot, and an absent
    // part is empty.
    EXPECT_EQ(SplitFileName(L"C:\\rec\\a.mp3"), (V{L"C:\\rec", L"a", L"mp3"}));
    EXPECT_EQ(SplitFileName(L"C:\\rec\\readme"), (V{L"C:\\rec", L"readme", L""}));
    EXPECT_EQ(SplitFileName(L"readme.txt"), (V{L"", L"readme", L"txt"}));
    EXPECT_EQ(SplitFileName(L"/home/u/a.b.wav"), (V{L"/home/u", L"a.b", L"wav"}));
}

TEST(Bytes, Base16AndRfc4648Vectors)
{
    EXPECT_EQ(ToBase16(bytes({0x00, 0xFF})), "00ff");
    // These are the RFC 4648 Base64 test vectors, each checked in both directions.
    const std::pair<std::string, std::string> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, coded] : vectors) {
        EXPECT_EQ(ToBase64(plain), coded);
        EXPECT_EQ(FromBase64(coded), plain);
    }
    // The CR LF inside the encoded text is skipped.
    EXPECT_EQ(FromBase64("Zm9v\r\nYmFy"), "foobar");
    // A bad character, a lone character, and data after padding each throw runtime_error, with a
    // message starting "Decoding error: ".
    for (const char* bad : {"Zm9v!", "Z", "Zg=a"}) {
        try {
            FromBase64(bad);
            ADD_FAILURE() << bad;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()).rfind("Decoding error: ", 0), 0u);
        }
    }
}

// Every character is `unit` wide except those listed as wide.
class FixedWidth : public Util::TextMeasure {
public:
    FixedWidth(int unit, int wide) : unit_(unit), wide_(wide) {}
    // Sums the width character by character: L'W' counts wide_ and every other character counts
    // unit_. A unit of 0 stands for a measurement that fails.
    int TextWidth(const std::wstring& text) const override
    {
        int width = 0;
        for (wchar_t ch : text)
            width += ch == L'W' ? wide_ : unit_;
        return width;
    }

private:
    int unit_;
    int wide_;
};

TEST(LineBreaking, BreaksNearTheWidth)
{
    ClearSingleChineseCharacterWidth();
    const FixedWidth dc(10, 10);
    // Each character is 10 wide, so a width of 30 fits three characters per line.
    EXPECT_EQ(InsertDelimeterByWidth(dc, 30, L"abcdefgh", L"\n"), L"abc\ndef\ngh");
    EXPECT_EQ(InsertDelimeterByWidth(dc, 30, L"", L"\n"), L"");
}

TEST(LineBreaking, AlwaysEndsAndTakesACharacterPerLine)
{
    const struct {
        int unit;
        int wide;
        unsigned width;
        std::wstring text;
    } cases[] = {
        {0, 0, 30, L"abc"}, // failed measurement
        {10, 10, 3, L"abc"}, // narrower than one character
        {10, 500, 30, L"aWaWaWa"}, // characters far wider than the reference
        {10, 10, 0, L"abcd"},
    };
    for (const auto& c : cases) {
        ClearSingleChineseCharacterWidth();
        // Each case checks that the output splits into non-empty lines which join back to the
        // input. Breaking therefore ends and takes at least one character per line, even with a
        // zero width, a width narrower than one character, or a measure of 0.
        const std::wstring out = InsertDelimeterByWidth(FixedWidth(c.unit, c.wide), c.width, c.text, L"|");
        std::wstring joined;
        for (const auto& line : Split(out, std::wstring(L"|"))) {
            EXPECT_FALSE(line.empty());
            joined += line;
        }
        EXPECT_EQ(joined, c.text);
    }
    ClearSingleChineseCharacterWidth();
}

} // namespace
