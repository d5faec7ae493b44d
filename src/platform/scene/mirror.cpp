/*
 * Flips the horizontal layout of a node's direct children when the text language's direction
 * changes.
 */
#include "platform/scene/mirror.h"

#include "platform/scene/node.h"
#include "platform/scene/text_metrics.h"

namespace sk {

void MirrorInRightToLeft::Apply() {
    const bool rtl = IsRightToLeftLanguage(TextLanguage());
    // The flip undoes itself when repeated, so it must run once per change.
    if (rtl == mirrored_ || !node()) return;
    mirrored_ = rtl;
    for (auto& child : node()->children()) {
        Node& c = *child;
        c.anchoredPosition.x = -c.anchoredPosition.x;
        // Saved because the next line overwrites it.
        const float minX = c.anchorMin.x;
        c.anchorMin.x = 1 - c.anchorMax.x;
        c.anchorMax.x = 1 - minX;
        c.pivot.x = 1 - c.pivot.x;
    }
}

}  // namespace sk
