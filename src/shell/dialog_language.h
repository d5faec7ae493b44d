#pragma once
// The language list: one LanguageItem per offered language, an item's language being its
// position in the list. Picking an item stores the language (also when it is the current
// one), closes the list and re-labels the screens (UIManager::RefreshLanguage).
#include <string>
#include <vector>

#include "i18n/local_target.h"
#include "platform/scene/component.h"
#include "platform/scene/graphics.h"
#include "ui/dialog.h"

class DialogLanguage;

class LanguageItem : public sk::ComponentT<LanguageItem> {
public:
    static constexpr float kPressedAlpha = 0.8f;

    sk::Ref<sk::Text> lbLanguage;
    sk::Ref<sk::Node> selectImage;
    // A LanguageCode int; items past the last named language get 8, 9, ... and keep the
    // label set in the scene.
    int languageCode = 0;
    // Prefab paths relative to the item's object; resolved on first use.
    std::string lbLanguagePath;
    std::string selectImagePath;

    // Stores the code and shows its name; a code without a name keeps the label's text.
    void SetLanguage(int code);
    // The selection mark is shown exactly when selected.
    void SetSelected(bool selected);
    // The item was picked: button sound, store the language, refresh and close the list
    // that holds the item, then re-label the screens the UI manager names.
    void OnPressed();

    [[nodiscard]] unsigned PointerEvents() const override {
        return sk::kPointerDown | sk::kPointerUp | sk::kPointerClick;
    }
    void OnPointerDown(sk::PointerEventData&) override { SetPressedLook(true); }
    void OnPointerUp(sk::PointerEventData&) override { SetPressedLook(false); }
    void OnPointerClick(sk::PointerEventData&) override { OnPressed(); }
    void RemapReferences(const sk::CloneMap& m) override;

private:
    void Resolve();
    void SetPressedLook(bool pressed);
    bool resolved_ = false;
};

// Authored as Prefabs/UI/DialogLanguage: Black (backdrop), Content (the panel that pops in)
// with its close button Content/btnClose and the items.
class DialogLanguage : public sk::ComponentT<DialogLanguage, Dialog> {
public:
    std::vector<sk::Ref<LanguageItem>> languageItems;
    std::vector<std::string> languageItemPaths;  // prefab paths, relative to the dialog
    LocalTargetList localTargets;

    // Opens the list as every dialog opens (0.2 s pop-in, labels in the current language),
    // then Refresh().
    void Show() override;
    using Dialog::Show;
    // Gives each item its position as language code and marks the chosen language.
    void Refresh();
    void OnClosePressed();
    void Hide() { Dialog::Hide(); }
    // Re-applies localTargets in list order, whether the dialog is open or closed.
    void RefreshLanguage() { localTargets.Flush(node()); }

    void RemapReferences(const sk::CloneMap& m) override;

protected:
    void Awake() override;

private:
    void ResolveItems();
    bool resolved_ = false;
};
