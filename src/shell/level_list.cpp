/*
 * Builds a theme's grid of level entries in batches, loads entry pictures as they scroll into
 * view, and fits a ThemeItem's width to its label. SetTheme clones the first batch from a hidden
 * template. Update then resizes the content, turns the loading image, and adds another batch once
 * the existing entries are done and that image is in view. An entry finds its list by climbing the
 * node tree, and its isLoaded flag, set after a failed load too, lets the list move on. The play
 * button passes the entry's theme and level to GameManager.
 */
#include <algorithm>
#include <cmath>

#include "core/game_manager.h"
#include "data/config_manager.h"
#include "data/data_manager.h"
#include "platform/assets/asset_loader.h"
#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/input/pointer.h"
#include "platform/registry/services.h"
#include "platform/scene/bind.h"
#include "shell/level_avart.h"
#include "shell/level_avart_scroll_view.h"
#include "shell/theme_item.h"
#include "ui/audio_manager.h"

// ---- LevelAvart ----

LevelAvart::LevelAvart(const LevelAvart& o)
    : ComponentT(o), playBGImage(o.playBGImage), image(o.image), canvasGroup(o.canvasGroup), lockImage(o.lockImage),
      clearImage(o.clearImage), btnPlay(o.btnPlay), lbLevel(o.lbLevel), theme(o.theme), level(o.level),
      state(o.state) {}  // a copy loads its own picture

// The copy constructor copies these references as they stand, so a clone's still name the
// original's nodes until they are remapped here. A new node reference must be added to both
// places.
void LevelAvart::RemapReferences(const sk::CloneMap& m) {
    m.Remap(playBGImage);
    m.Remap(image);
    m.Remap(canvasGroup);
    m.Remap(lockImage);
    m.Remap(clearImage);
    m.Remap(btnPlay);
    m.Remap(lbLevel);
}

void LevelAvart::Awake() {
    sk::Binder b(node(), "LevelAvart");
    if (!playBGImage) playBGImage = b.Get<sk::Image>("PlayBG");
    if (!image) image = b.Get<sk::Image>("Image");
    if (!canvasGroup) canvasGroup = node()->GetComponent<sk::CanvasGroup>();
    if (!lockImage) lockImage = b.Get<sk::Image>("Lock");
    if (!clearImage) clearImage = b.Get<sk::Image>("Clear");
    if (!btnPlay) btnPlay = b.Get<sk::Button>("btnPlay");
    if (!lbLevel) lbLevel = b.Get<sk::Text>("lbLevel");
    if (sk::Button* play = btnPlay.get()) {
        // The listener holds a Ref and looks the entry up again at each press, so a press after
        // the entry is gone does nothing.
        sk::Ref<LevelAvart> self = this;
        play->AddListener([self] {
            if (LevelAvart* a = self.get()) a->LoadLevel();
        });
    }
}

void LevelAvart::OnDestroy() {
    // Releasing the picture: drop our hold on it; the loader frees the texture once nothing
    // draws it (UnloadUnusedAssets).
    if (sk::Image* img = image.get()) img->sprite = nullptr;
    optHandle.reset();
    createByAddressable = false;
}

void LevelAvart::SetLevel(int n) {
    level = n;
    if (sk::Text* t = lbLevel.get()) t->text = std::to_string(n);
}

// Sets every state-dependent visual on each call, so any state can follow any other. LOCKED shows
// the lock and greys the picture, PLAYING shows the button and its background, and CLEAR shows the
// clear mark; outside LOCKED the picture's tint returns to white.
void LevelAvart::SetState(LevelAvartState s) {
    state = s;
    auto show = [](const sk::Ref<sk::Image>& img, bool on) {
        if (sk::Image* i = img.get()) i->node()->SetActive(on);
    };
    show(lockImage, s == LevelAvartState::LOCKED);
    if (sk::Button* b = btnPlay.get()) b->node()->SetActive(s == LevelAvartState::PLAYING);
    show(clearImage, s == LevelAvartState::CLEAR);
    if (sk::Image* bg = playBGImage.get()) bg->SetEnabled(s == LevelAvartState::PLAYING);
    if (sk::Image* img = image.get())
        img->color = s == LevelAvartState::LOCKED ? sk::Color{0.6588235f, 0.6862745f, 0.7215686f, 1}
                                                  : sk::Color{1, 1, 1, 1};
}

void LevelAvart::LoadLevel() {
    if (state == LevelAvartState::LOCKED) return;
    if (GameManager* gm = GameManager::Required()) gm->LoadLevel(theme, level);
}

// Four steps up from an entry: Levels, Content, Viewport, then the list's own node, matching the
// "Viewport/Content/Levels" path bound in the list's Awake. Adding or removing a layer in that
// layout means changing the 4; otherwise the lookup ends at the wrong node and LoadIfNeed starts
// nothing.
LevelAvartScrollView* LevelAvart::List() const {
    const sk::Node* n = node();
    for (int i = 0; i < 4 && n; ++i) n = n->parent();
    return n ? n->GetComponent<LevelAvartScrollView>() : nullptr;
}

void LevelAvart::LoadIfNeed() {
    if (isLoading || isLoaded) return;
    const LevelAvartScrollView* list = List();
    if (list && list->IsVisible(node())) LoadImageAsync();
}

// Levels count from 1 and the catalogue from 0, so level 5 reads levelConfigs[4]. If its psb is
// 12, "{psb}" in the format becomes "12". Without a catalogue entry the level number itself is
// used, and without a list the default format.
std::string LevelAvart::IconAddress() const {
    int psb = level;
    if (const ConfigManager* cfg = ConfigManager::Instance())
        if (const ConfigNew* c = cfg->configNew)
            if (theme >= 0 && static_cast<size_t>(theme) < c->configTypes.size()) {
                const auto& levels = c->configTypes[static_cast<size_t>(theme)].levelConfigs;
                if (level >= 1 && static_cast<size_t>(level) <= levels.size())
                    psb = levels[static_cast<size_t>(level - 1)].psb;
            }
    const LevelAvartScrollView* list = List();
    std::string address = list ? list->iconFormat : LevelAvartScrollView{}.iconFormat;
    const size_t at = address.find("{psb}");
    // 5 is the length of "{psb}". Only the first occurrence is replaced.
    if (at != std::string::npos) address.replace(at, 5, std::to_string(psb));
    return address;
}

void LevelAvart::LoadImageAsync() {
    if (isLoading || isLoaded) return;
    sk::AssetLoader* loader = sk::Svc().assets;
    // Set before the request, so a second call while the load is pending stops at the check above,
    // and a callback that ran at once would still have the last word on the flag.
    isLoading = true;
    if (!loader) {
        // Nothing can load: count the entry as done so the list does not wait forever.
        isLoading = false;
        isLoaded = true;
        return;
    }
    sk::Ref<LevelAvart> self = this;
    loader->LoadSprite(IconAddress(), [self](sk::SpritePtr sprite, const std::string& error) {
        LevelAvart* a = self.get();
        if (!a) return;  // the entry went away first; the picture is not held
        a->isLoading = false;
        a->isLoaded = true;  // a failed picture keeps the plain frame; the list goes on
        if (!sprite) {
            sk::LogInfo("LevelAvart: no picture for level " + std::to_string(a->level) + ": " + error);
            return;
        }
        // Besides the Image, the entry keeps its own hold on the sprite, which OnDestroy drops
        // together with the Image's.
        a->optHandle = sprite;
        a->createByAddressable = true;
        if (sk::Image* img = a->image.get()) img->sprite = sprite;
    });
}

void LevelAvart::OnPointerDown(sk::PointerEventData&) {
    if (state == LevelAvartState::LOCKED) return;
    pressMoveLength = 0;
    shouldTrigger = true;
}

// Adds up the length of each move rather than the distance from the start, so dragging 6 right and
// 6 back counts as 12. Once the sum passes kPressSlop the press is given up, and later moves are
// ignored until the next OnPointerDown.
void LevelAvart::OnDrag(sk::PointerEventData& e) {
    if (!shouldTrigger) return;
    pressMoveLength += std::sqrt(e.delta.x * e.delta.x + e.delta.y * e.delta.y);
    if (pressMoveLength > kPressSlop) {
        shouldTrigger = false;
        if (sk::CanvasGroup* g = canvasGroup.get()) g->alpha = 1;
    }
}

void LevelAvart::OnPointerUp(sk::PointerEventData&) {
    if (sk::CanvasGroup* g = canvasGroup.get()) g->alpha = 1;
}

// ---- LevelAvartScrollView ----

void LevelAvartScrollView::Awake() {
    sk::Binder b(node(), "LevelAvartScrollView");
    if (!baseContent) baseContent = b.NodeAt("Viewport/Content");
    if (!levelAvartRoot) levelAvartRoot = b.NodeAt("Viewport/Content/Levels");
    if (!levelAvartTemplate) levelAvartTemplate = b.NodeAt("Template");
    if (!top) top = b.NodeAt("Top");
    if (!bottom) bottom = b.NodeAt("Bottom");
    if (!loadImage) loadImage = b.Get<sk::Image>("Viewport/Content/Load");
    // The template serves only as a source for clones; AddLevels switches each clone on again.
    if (sk::Node* t = levelAvartTemplate.get()) t->SetActive(false);
}

void LevelAvartScrollView::RemapReferences(const sk::CloneMap& m) {
    m.Remap(levelAvartRoot);
    m.Remap(baseContent);
    m.Remap(levelAvartTemplate);
    m.Remap(top);
    m.Remap(bottom);
    m.Remap(loadImage);
    for (auto& a : levelAvarts) m.Remap(a);
}

// The theme must be set first, since AddLevels reads it for the unlocked level, the level count
// and the new entries.
void LevelAvartScrollView::SetTheme(int t) {
    theme = t;
    AddLevels();
}

int LevelAvartScrollView::LevelCountOfTheme() const {
    const ConfigManager* cfg = ConfigManager::Instance();
    const ConfigNew* c = cfg ? cfg->configNew : nullptr;
    if (!c || theme < 0 || static_cast<size_t>(theme) >= c->configTypes.size()) return 0;
    return static_cast<int>(c->configTypes[static_cast<size_t>(theme)].levelConfigs.size());
}

// With level 5 unlocked, 4 is CLEAR, 5 is PLAYING and 6 is LOCKED.
LevelAvartState LevelAvartScrollView::GetLevelState(int level, int unlockedLevel) {
    if (level == unlockedLevel) return LevelAvartState::PLAYING;
    return level < unlockedLevel ? LevelAvartState::CLEAR : LevelAvartState::LOCKED;
}

// Appends at most kBatch entries, numbered on from those already made, so repeated calls continue
// the grid instead of repeating levels. Does nothing when the theme is complete or its count is 0,
// as it is while no catalogue is loaded.
void LevelAvartScrollView::AddLevels() {
    const int unlocked = DataManager::GetUnlockedLevel(theme);
    const int made = static_cast<int>(levelAvarts.size());
    const int left = LevelCountOfTheme() - made;
    if (left <= 0) return;
    sk::Node* tmpl = levelAvartTemplate.get();
    sk::Node* root = levelAvartRoot.get();
    if (!tmpl || !root) return;
    const int count = std::min(left, kBatch);
    for (int n = made + 1; n <= made + count; ++n) {
        sk::Node* entry = root->AddChild(tmpl->Clone());
        entry->name = "Level" + std::to_string(n);
        entry->SetActive(true);
        LevelAvart* a = entry->GetComponent<LevelAvart>();
        if (!a) {
            sk::LogError("LevelAvartScrollView: the entry template has no LevelAvart");
            // Every clone comes from the same template, so the rest would fail alike; the loop
            // ends at the first.
            sk::Destroy(entry);
            return;
        }
        a->theme = theme;
        a->SetLevel(n);
        a->SetState(GetLevelState(n, unlocked));
        const int index = n - 1;
        const int cols = std::max(1, columns);
        const float cellW = root->size().x / static_cast<float>(cols);
        // Centres the entry in its cell, with x measured from the middle of the root and y
        // downwards from 0. With 3 columns and a width of 900, level 5 has index 4, so column 1
        // and row 1: x = 1.5 * 300 - 450 = 0 and y = -1.5 * kEntryHeight.
        entry->anchoredPosition = {(static_cast<float>(index % cols) + 0.5f) * cellW - root->size().x / 2,
                                   -(static_cast<float>(index / cols) + 0.5f) * kEntryHeight};
        levelAvarts.emplace_back(a);
    }
    // Rounds up so a partly filled last row gets its full height: 7 entries in 3 columns give (7 +
    // 2) / 3 = 3 rows. Update derives the content height from this size.
    const int rows = (static_cast<int>(levelAvarts.size()) + std::max(1, columns) - 1) / std::max(1, columns);
    root->SetSize({root->size().x, static_cast<float>(rows) * kEntryHeight});
}

void LevelAvartScrollView::SetSelected(bool selected) {
    isSelected = selected;
    node()->SetActive(selected);
}

// True only when the whole theme has entries and each has finished loading, failures included. A
// theme with no levels counts as finished at once.
bool LevelAvartScrollView::AllLevelLoaded() const {
    if (static_cast<int>(levelAvarts.size()) < LevelCountOfTheme()) return false;
    for (const auto& a : levelAvarts)
        if (!a || !a->isLoaded) return false;
    return true;
}

// Tests the node's position, not its extent, strictly between the two markers. If either marker is
// missing nothing is visible, so LoadIfNeed loads no pictures and Update adds no batches.
bool LevelAvartScrollView::IsVisible(const sk::Node* n) const {
    const sk::Node* t = top.get();
    const sk::Node* b = bottom.get();
    if (!n || !t || !b) return false;
    const float y = n->position().y;
    return y > b->position().y && y < t->position().y;
}

void LevelAvartScrollView::Update(float dt) {
    if (sk::Node* root = levelAvartRoot.get()) {
        const float h = root->size().y;
        // Leaves 250 below the levels for the loading image. With levels 1000 high, the content is
        // 1250 and the image sits at y = 200 - 1250 = -1050, just past the last row.
        if (sk::Node* content = baseContent.get()) content->SetSize({content->size().x, h + 250});
        if (sk::Image* spin = loadImage.get()) spin->node()->anchoredPosition.y = 200 - (h + 250);
    }
    const ConfigManager* cfg = ConfigManager::Instance();
    // Without a catalogue the level count is 0 and an empty list would pass as fully loaded. The
    // loading image would then be switched off, and the check below would stop further batches.
    if (!cfg || !cfg->configNew) return;
    sk::Image* spin = loadImage.get();
    if (!spin || !spin->node()->activeSelf()) return;
    spin->node()->localRotation += 90 * dt;
    if (AllLevelLoaded()) {
        spin->node()->SetActive(false);
        return;
    }
    // Looks only at the entries made so far, unlike AllLevelLoaded. An empty list passes, so a
    // catalogue that arrives after SetTheme still gets its first batch from here.
    bool allLoaded = true;
    for (const auto& a : levelAvarts)
        if (!a || !a->isLoaded) allLoaded = false;
    if (allLoaded && IsVisible(spin->node())) AddLevels();
}

// ---- ThemeItem ----

void ThemeItem::Awake() {
    if (!rectTransform) rectTransform = node();
    if (!lbTheme)
        if (sk::Node* l = node()->FindChild("lbTheme")) lbTheme = l->GetComponent<sk::Text>();
    // Remembers the authored colour before SetInteractable can replace it with white; that method
    // needs it to restore the label.
    if (sk::Text* t = lbTheme.get()) textRawColor = t->color;
    if (sk::Button* b = node()->GetComponent<sk::Button>()) {
        sk::Ref<ThemeItem> self = this;
        b->AddListener([self] {
            if (ThemeItem* t = self.get()) t->OnPressed();
        });
    }
}

void ThemeItem::OnPressed() { AudioManager::Cue(&AudioManager::PlayButtonSound); }

float ThemeItem::LabelWidth() const {
    const sk::Text* t = lbTheme.get();
    return t ? t->preferredWidth() : 0;
}

void ThemeItem::Update(float) {
    sk::Node* r = rectTransform.get();
    if (!r || !lbTheme) return;
    const float want = LabelWidth() + kPadding;
    // The tolerance avoids a resize each frame over tiny differences, while a changed label text
    // is still picked up.
    if (std::fabs(r->size().x - want) > kTolerance) r->SetSize({want, r->size().y});
}

void ThemeItem::SetInteractable(bool interactable) {
    if (sk::Button* b = node()->GetComponent<sk::Button>()) b->interactable = interactable;
    if (sk::Text* t = lbTheme.get()) t->color = interactable ? textRawColor : sk::Color{1, 1, 1, 1};
}
