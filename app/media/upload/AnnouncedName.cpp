/*
 * Converts the name out of Unicode and back; any difference marks it lossy.
 */
#include "app/media/upload/AnnouncedName.h"

#include "util/StringOp.h"

namespace Upload {

bool IsNameLossless(const std::wstring& name)
{
    using namespace Util::Text::StringOp;
    return ToUnicode(FromUnicode(name)) == name;
}

} // namespace Upload
