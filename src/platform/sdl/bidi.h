#pragma once
// The Unicode bidirectional algorithm through GNU FriBidi: the embedding level of every code
// point of a paragraph (even: left to right, odd: right to left) and the visual order of runs.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace sk::sdl::bidi {

enum class Base {
    Auto,             // from the first strong letter; left to right when there is none
    AutoRightToLeft,  // from the first strong letter; right to left when there is none
    LeftToRight,
    RightToLeft,
};

struct Paragraph {
    std::vector<uint8_t> levels;  // one per code point, with trailing spaces at the base level
    bool rightToLeft = false;     // the resolved base direction
};

// One paragraph (no line breaks inside).
[[nodiscard]] Paragraph Resolve(const std::vector<uint32_t>& codePoints, Base base);

// The order in which runs of these levels are drawn from left to right: indices into
// `runLevels` (rule L2: from the highest level down to the lowest odd one, every stretch of
// runs at that level or above is reversed).
[[nodiscard]] std::vector<size_t> VisualOrder(const std::vector<uint8_t>& runLevels);

}  // namespace sk::sdl::bidi
