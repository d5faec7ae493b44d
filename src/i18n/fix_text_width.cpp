#include "i18n/fix_text_width.h"

#include "platform/scene/node.h"

void FixTextWidth::Start() { text = node()->GetComponent<sk::Text>(); }

void FixTextWidth::Update(float) {
    sk::Text* label = text.get();
    if (!label) return;
    if (label->text != lastText) label->fontSize = kStartSize;
    // A text that cannot fit at any size (or a width of 0) would otherwise drive the size
    // to zero and below.
    if (label->preferredWidth() > width && label->fontSize > kSmallestSize) --label->fontSize;
    lastText = label->text;
}
