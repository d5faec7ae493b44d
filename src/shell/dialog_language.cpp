/*
 * Builds the language list from prefab paths and carries a pick through to the rest of the
 * interface. The dialog numbers its items by position, and each item resolves its own label and
 * mark before they are first used. A click stores the item's code in DataManager, and Refresh
 * reads it back from there to move the mark, so the stored value is the only record of the choice.
 * The UI manager then re-labels the other screens.
 */
#include "shell/dialog_language.h"

#include "data/data_manager.h"
#include "i18n/localization.h"
#include "platform/core/log.h"
#include "platform/scene/node.h"
#include "ui/audio_manager.h"
#include "ui/ui_manager.h"

void LanguageItem::Resolve() {
    if (resolved_ || !node()) return;
    // Set before the lookups, so a wrong path is logged once and not at every call. Without a node
    // the flag stays false and a later call tries again.
    resolved_ = true;
    if (!lbLanguage && !lbLanguagePath.empty()) {
        sk::Node* n = node()->Find(lbLanguagePath);
        lbLanguage = n ? n->GetComponent<sk::Text>() : nullptr;
        if (!lbLanguage) sk::LogError("LanguageItem at " + node()->Path() + ": no text label at \"" + lbLanguagePath + "\"");
    }
    if (!selectImage && !selectImagePath.empty()) {
        selectImage = node()->Find(selectImagePath);
        if (!selectImage) sk::LogError("LanguageItem at " + node()->Path() + ": no node at \"" + selectImagePath + "\"");
    }
}

void LanguageItem::SetLanguage(int code) {
    Resolve();
    languageCode = code;
    std::string_view name = LanguageDisplayName(code);
    if (sk::Text* t = lbLanguage.get(); t && !name.empty()) t->text = std::string(name);
    // Each language's name is written in that language: its own face and direction.
    if (sk::Text* t = lbLanguage.get(); t && IsLanguageCode(code)) t->language = IsoCodeOf(code);
}

// Resolves first, because the dialog may mark an item that has not looked up its parts yet.
void LanguageItem::SetSelected(bool selected) {
    Resolve();
    if (sk::Node* n = selectImage.get()) n->SetActive(selected);
}

void LanguageItem::OnPressed() {
    AudioManager::Cue(&AudioManager::PlayButtonSound);
    // Stored even when it is the language already chosen, and the whole refresh runs anyway.
    DataManager::SetSelectedLanguage(languageCode);
    // An item outside a DialogLanguage skips this block, but its language is still stored and the
    // screens are still re-labelled.
    if (DialogLanguage* dialog = node() ? node()->GetComponentInParent<DialogLanguage>() : nullptr) {
        dialog->Refresh();
        dialog->Hide();
    }
    if (UIManager* ui = UIManager::Required()) ui->RefreshLanguage();
}

void LanguageItem::SetPressedLook(bool pressed) {
    if (sk::CanvasGroup* g = node()->GetComponent<sk::CanvasGroup>()) g->alpha = pressed ? kPressedAlpha : 1.0f;
}

void LanguageItem::RemapReferences(const sk::CloneMap& m) {
    m.Remap(lbLanguage);
    m.Remap(selectImage);
}

void DialogLanguage::ResolveItems() {
    if (resolved_ || !node()) return;
    resolved_ = true;
    for (const std::string& p : languageItemPaths) {
        sk::Node* n = node()->Find(p);
        LanguageItem* item = n ? n->GetComponent<LanguageItem>() : nullptr;
        if (!item) {
            sk::LogError("DialogLanguage at " + node()->Path() + ": no LanguageItem at \"" + p + "\"");
            continue;
        }
        // Found items go behind any references already in the list, and their place there decides
        // their language code.
        languageItems.emplace_back(item);
    }
}

void DialogLanguage::Awake() {
    Dialog::Awake();
    // The close button is optional: a list built in code has none.
    if (sk::Node* close = node()->Find("Content/btnClose"))
        if (auto* b = close->GetComponent<sk::Button>()) {
            sk::Ref<DialogLanguage> self = this;
            // Dialog::Show(float) runs Awake again at each opening; without this, every opening
            // would add one more call of OnClosePressed per click.
            b->RemoveAllListeners();
            b->AddListener([self] {
                if (DialogLanguage* d = self.get()) d->OnClosePressed();
            });
        }
    Refresh();
}

void DialogLanguage::Show() {
    Dialog::Show(0.2f);
    Refresh();
}

void DialogLanguage::Refresh() {
    ResolveItems();
    const int selected = DataManager::GetSelectedLanguage();
    int code = 0;
    for (const sk::Ref<LanguageItem>& r : languageItems) {
        if (LanguageItem* item = r.get()) {
            // With language 2 stored, the first three items get codes 0, 1 and 2, and only the
            // third is marked.
            item->SetLanguage(code);
            item->SetSelected(code == selected);
        }
        // Counts even when the reference is empty, so the items behind it keep their codes.
        ++code;
    }
}

void DialogLanguage::OnClosePressed() {
    AudioManager::Cue(&AudioManager::PlayButtonSound);
    Hide();
}

void DialogLanguage::RemapReferences(const sk::CloneMap& m) {
    for (sk::Ref<LanguageItem>& r : languageItems) m.Remap(r);
    localTargets.Remap(m);
    Dialog::RemapReferences(m);
}
