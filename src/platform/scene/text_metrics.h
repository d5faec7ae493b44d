#pragma once
// Text measurement, provided by the front end's text renderer. Without one, an estimate
// (0.55 em per character) keeps layouts usable in tests.
//
// The text language (an ISO 639-1 code, "en" at start) is the language the game shows its
// labels in; the renderer picks each label's face by it and lays it out in its direction.
// A label may name a language of its own (Text::language), e.g. a language's own name in
// the language list.
#include <string>
#include <string_view>

#include "platform/core/math.h"

namespace sk {

class ITextMetrics {
public:
    virtual ~ITextMetrics() = default;
    // Size in pixels of the text set on one line per '\n' at this font and pixel size.
    [[nodiscard]] virtual Vec2 Measure(std::string_view font, int size, std::string_view text) = 0;
    // The same for a label in `language`; by default the language makes no difference.
    [[nodiscard]] virtual Vec2 MeasureIn(std::string_view language, std::string_view font, int size,
                                         std::string_view text) {
        (void)language;
        return Measure(font, size, text);
    }
};

void SetTextMetrics(ITextMetrics* m);
[[nodiscard]] Vec2 MeasureText(std::string_view font, int size, std::string_view text);
// Empty language: the text language.
[[nodiscard]] Vec2 MeasureText(std::string_view language, std::string_view font, int size, std::string_view text);

void SetTextLanguage(std::string language);
[[nodiscard]] const std::string& TextLanguage();
// Whether a language is written right to left (Arabic, Hebrew, Persian, Urdu).
[[nodiscard]] bool IsRightToLeftLanguage(std::string_view language);

}  // namespace sk
