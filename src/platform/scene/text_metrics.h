#pragma once
// Text measurement, provided by the front end's text renderer. Without one, an estimate
// (0.55 em per character) keeps layouts usable in tests.
#include <string_view>

#include "platform/core/math.h"

namespace sk {

class ITextMetrics {
public:
    virtual ~ITextMetrics() = default;
    // Size in pixels of the text set on one line per '\n' at this font and pixel size.
    [[nodiscard]] virtual Vec2 Measure(std::string_view font, int size, std::string_view text) = 0;
};

void SetTextMetrics(ITextMetrics* m);
[[nodiscard]] Vec2 MeasureText(std::string_view font, int size, std::string_view text);

}  // namespace sk
