#pragma once

#include <string>

namespace Util {

// Measures text on some display surface; the program backs it with the UI font's metrics.
class TextMeasure {
public:
    virtual ~TextMeasure() = default;
    // Width of the text in the surface's logical units (pixels for a screen).
    virtual int TextWidth(const std::wstring& text) const = 0;
};

} // namespace Util
