#pragma once
// Text measurement, provided by the front end's text renderer. Without one, an estimate
// (0.55 em per character) keeps layouts usable in tests.
//
// The text language (an ISO 639-1 code, "en" at start) is the language the game shows its
// labels in; the renderer picks each label's face by it and lays it out in its direction.
// A label may name a language of its own (Text::language), e.g. a language's own name in
// the language list.
//
// A label's paragraph direction is its language's, or for TextDirection::FromText (what the
// player types) its first strong letter's; the renderer decides it, and the label's left or
// right alignment follows it (a right-to-left paragraph starts at the right).
#include <string>
#include <string_view>

#include "platform/core/math.h"
#include "platform/scene/draw_list.h"

namespace sk {

class ITextMetrics {
public:
    virtual ~ITextMetrics() = default;
    // Size in pixels of the text set on one line per '\n' at this font and pixel size.
    [[nodiscard]] virtual Vec2 Measure(std::string_view font, int size, std::string_view text) = 0;
    // The same for a label in `language` laid out in `direction`; by default neither makes a
    // difference.
    [[nodiscard]] virtual Vec2 MeasureIn(std::string_view language, TextDirection direction, std::string_view font,
                                         int size, std::string_view text) {
        (void)language;
        (void)direction;
        return Measure(font, size, text);
    }
    // Whether a label in `language` is one right-to-left paragraph. By default the language's
    // direction, whatever the text.
    [[nodiscard]] virtual bool RightToLeft(std::string_view language, TextDirection direction, std::string_view text);
};

void SetTextMetrics(ITextMetrics* m);
[[nodiscard]] Vec2 MeasureText(std::string_view font, int size, std::string_view text);
// Empty language: the text language.
[[nodiscard]] Vec2 MeasureText(std::string_view language, std::string_view font, int size, std::string_view text,
                               TextDirection direction = TextDirection::Language);
// Whether the label is laid out as a right-to-left paragraph (empty language: the text
// language). Without a renderer: the language's direction.
[[nodiscard]] bool TextRightToLeft(std::string_view language, TextDirection direction, std::string_view text);

void SetTextLanguage(std::string language);
[[nodiscard]] const std::string& TextLanguage();
// Whether a language is written right to left (Arabic, Hebrew, Persian, Urdu).
[[nodiscard]] bool IsRightToLeftLanguage(std::string_view language);

}  // namespace sk
