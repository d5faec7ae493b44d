/*
 * Keeps a row of level cards in which pressing one selects it and deselects its siblings. Awake
 * binds the parts and the button, Init fills in the card's level, and OnPressed works out the
 * selection from the parent's children, with no shared list.
 */
#include "rewards/next_level_item.h"

#include <string>

#include "i18n/localization.h"
#include "platform/core/log.h"
#include "platform/input/pointer.h"
#include "platform/scene/bind.h"
#include "ui/audio_manager.h"

void NextLevelItem::Awake() {
    sk::Binder b(node(), "NextLevelItem");
    // A field that was already set is kept; only empty ones are looked up.
    if (!selectedImage) selectedImage = b.NodeAt("selectedImage");
    if (!levelImage) levelImage = b.Get<sk::Image>("levelImage");
    if (!lbTheme) lbTheme = b.Get<sk::Text>("lbTheme");
    if (auto* button = node()->GetComponent<sk::Button>()) {
        sk::Ref<NextLevelItem> self = this;
        button->AddListener([self] {
            if (NextLevelItem* card = self.get()) card->OnPressed();
        });
    }
}

// Call it after Awake: with the fields still unbound, the numbers are stored but picture and theme
// name are skipped.
void NextLevelItem::Init(int _theme, int _level, sk::SpritePtr sprite) {
    theme = _theme;
    level = _level;
    if (sk::Image* img = levelImage.get()) img->sprite = std::move(sprite);
    if (sk::Text* lb = lbTheme.get()) lb->text = Localization::GetString("theme_" + std::to_string(theme));
}

void NextLevelItem::SetSelected(bool selected) {
    isSelected = selected;
    if (sk::Node* frame = selectedImage.get()) frame->SetActive(selected);
}

void NextLevelItem::OnPressed() {
    sk::Node* parent = node()->parent();
    if (!parent) return;
    // Siblings without this component are passed over.
    for (const auto& child : parent->children()) {
        NextLevelItem* card = child->GetComponent<NextLevelItem>();
        if (!card) continue;
        card->SetSelected(card == this);
        if (AudioManager* a = AudioManager::Instance()) a->PlayAudio(a->btnPressed);
    }
}

unsigned NextLevelItem::PointerEvents() const { return sk::kPointerDown; }

void NextLevelItem::OnPointerDown(sk::PointerEventData&) { sk::LogInfo("OnPointerDown"); }
