#pragma once

#include <string>

#include "util/StringOp.h"

// The telephone speaks GBK for cards, call records and file names; the stand-in's sources,
// its log and its folder names are UTF-8.
namespace Standin {

inline std::string Gbk(const std::string& utf8)
{
    return Util::Text::StringOp::FromUnicode(Util::Text::StringOp::FromUTF8(utf8));
}

inline std::string Utf8(const std::string& gbk)
{
    return Util::Text::StringOp::ToUTF8(Util::Text::StringOp::ToUnicode(gbk));
}

} // namespace Standin
