#pragma once

#include <string>
#include <vector>

#include "util/TextMeasure.h"

// Conversions between the three text forms (wide strings of code points, UTF-8, and the
// ANSI code page, which is always code page 936 / GBK here), number formatting, splitting,
// trimming, path pieces, Base16/Base64 and line breaking by pixel width.
namespace Util::Text::StringOp {

std::wstring ToUnicode(const std::string& ansi);
std::string FromUnicode(const std::wstring& text);
std::string ToUTF8(const std::wstring& text);
std::wstring FromUTF8(const std::string& utf8);

int ToInt(const std::string& text, unsigned base);
int ToInt(const std::wstring& text, unsigned base);
double ToDouble(const std::string& text);
double ToDouble(const std::wstring& text);
std::string FromIntU(int value);
std::wstring FromInt(int value, wchar_t pad, unsigned width);
std::string FromDoubleU(double value, unsigned decimals);
std::wstring FromDouble(double value, unsigned decimals);

std::wstring ToUpper(const std::wstring& text);
std::wstring ToLower(const std::wstring& text);

std::vector<std::string> Split(const std::string& text, unsigned size);
std::vector<std::string> Split(const std::string& text, const std::string& delimiter);
std::vector<std::wstring> Split(const std::wstring& text, const std::wstring& delimiter);
std::vector<std::string> Split(const std::string& text, const std::vector<std::string>& delimiters);
std::vector<std::wstring> Split(const std::wstring& text, const std::vector<std::wstring>& delimiters);
std::string Merge(const std::vector<std::string>& pieces, const std::string& delimiter);
std::wstring Merge(const std::vector<std::wstring>& pieces, const std::wstring& delimiter);
std::string Trim(const std::string& text, const std::string& characters);
std::wstring Trim(const std::wstring& text, const std::wstring& characters);
std::string Replace(const std::string& text, const std::string& from, const std::string& to);
std::wstring Replace(const std::wstring& text, const std::wstring& from, const std::wstring& to);
std::wstring FilterSpecChar(const std::wstring& text, const std::wstring& characters);

std::wstring TrimExtName(const std::wstring& path);
std::wstring GetExtName(const std::wstring& path);
std::wstring GetFileName(const std::wstring& path);
std::vector<std::wstring> SplitFileName(const std::wstring& path);

std::string ToBase16(const std::string& bytes);
std::string ToBase64(const std::string& bytes);
// Throws std::runtime_error("Decoding error: ...") on a character outside the alphabet.
std::string FromBase64(const std::string& text);

// Breaks text into lines about `width` wide on `dc`, joined by `delimiter`.
std::wstring InsertDelimeterByWidth(const Util::TextMeasure& dc, unsigned width, const std::wstring& text,
                                    const std::wstring& delimiter);
void ClearSingleChineseCharacterWidth();

} // namespace Util::Text::StringOp
