/*
 * Turns a paragraph's code points into embedding levels with FriBidi, then orders runs of such
 * levels for drawing. Resolve works on the whole paragraph and yields one level per code point.
 * VisualOrder needs one level per run, so the caller groups code points into runs in between.
 * Neither function keeps state.
 */
#include "platform/sdl/bidi.h"

#include <fribidi.h>

#include <algorithm>

namespace sk::sdl::bidi {

Paragraph Resolve(const std::vector<uint32_t>& codePoints, Base base) {
    Paragraph p;
    const auto len = static_cast<FriBidiStrIndex>(codePoints.size());
    p.rightToLeft = base == Base::RightToLeft || base == Base::AutoRightToLeft;
    // Set first because each early return hands back this fallback: an empty or failed paragraph
    // sits wholly at the requested base level.
    p.levels.assign(codePoints.size(), p.rightToLeft ? 1 : 0);
    if (len == 0) return p;
    std::vector<FriBidiChar> text(codePoints.begin(), codePoints.end());
    std::vector<FriBidiCharType> types(codePoints.size());
    std::vector<FriBidiBracketType> brackets(codePoints.size());
    std::vector<FriBidiLevel> levels(codePoints.size());
    fribidi_get_bidi_types(text.data(), len, types.data());
    fribidi_get_bracket_types(text.data(), len, types.data(), brackets.data());
    FriBidiParType dir = base == Base::RightToLeft       ? FRIBIDI_PAR_RTL
                         : base == Base::LeftToRight     ? FRIBIDI_PAR_LTR
                         : base == Base::AutoRightToLeft ? FRIBIDI_PAR_WRTL
                                                         : FRIBIDI_PAR_WLTR;
    if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), len, &dir, levels.data()) == 0)
        return p;  // out of memory: everything at the base level
    // Rule L1 for the whole paragraph as one line: trailing spaces go back to the base level.
    if (fribidi_reorder_line(FRIBIDI_FLAGS_DEFAULT, types.data(), len, 0, dir, levels.data(), nullptr, nullptr) == 0)
        return p;
    // The call above replaced the requested direction in dir with the resolved one, so an Auto
    // base may flip here.
    p.rightToLeft = FRIBIDI_IS_RTL(dir);
    for (size_t i = 0; i < codePoints.size(); ++i) p.levels[i] = static_cast<uint8_t>(levels[i]);
    return p;
}

// Levels {1, 2, 2} start as order {0, 1, 2}; the pass at level 2 gives {0, 2, 1}, and the pass at
// level 1 gives {1, 2, 0}.
std::vector<size_t> VisualOrder(const std::vector<uint8_t>& runLevels) {
    std::vector<size_t> order(runLevels.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    if (runLevels.empty()) return order;
    const uint8_t highest = *std::max_element(runLevels.begin(), runLevels.end());
    uint8_t lowestOdd = 255;
    for (uint8_t l : runLevels)
        if (l % 2 == 1) lowestOdd = std::min(lowestOdd, l);
    // Still 255 means no odd level was found, so logical order is already visual order.
    if (lowestOdd == 255) return order;
    for (int level = highest; level >= lowestOdd; --level) {
        for (size_t i = 0; i < order.size();) {
            // Levels are looked up through order, since earlier passes have already moved runs.
            if (runLevels[order[i]] < level) {
                ++i;
                continue;
            }
            size_t j = i;
            while (j < order.size() && runLevels[order[j]] >= level) ++j;
            std::reverse(order.begin() + static_cast<std::ptrdiff_t>(i), order.begin() + static_cast<std::ptrdiff_t>(j));
            i = j;
        }
    }
    return order;
}

}  // namespace sk::sdl::bidi
