/*
 * Shows how far the player is through a level's groups, as up to four numbered nodes on a bar, and
 * switches the icon at its end between a box and a star. LevelState turns a group number into a
 * state for each node, hands it to StateNode::SetUp, then fills the bar. Child references that are
 * still empty are looked up by name before use, so the setters also work on an object that has not
 * woken yet.
 */
#include "core/hud/gift_box.h"

#include <algorithm>

#include "core/game_manager.h"
#include "platform/tween/tween.h"

void GiftBox::Awake() {
    if (!tailVFX) tailVFX = node()->FindChild("Tail");
    if (!imageBox) imageBox = node()->FindChild("Box");
    if (!imageStar) imageStar = node()->FindChild("Star");
}

// Passing the refs through the clone map makes a flying copy switch its own box and star, not
// those of the node it was cloned from.
void GiftBox::RemapReferences(const sk::CloneMap& m) {
    m.Remap(tailVFX);
    m.Remap(imageBox);
    m.Remap(imageStar);
}

void GiftBox::SetAsStar(bool isStar) {
    if (!imageBox) Awake();
    if (sk::Node* b = imageBox.get()) b->SetActive(!isStar);
    if (sk::Node* s = imageStar.get()) s->SetActive(isStar);
}

void StateNode::Bind() {
    if (!imageState)
        if (sk::Node* n = node()->FindChild("Image")) imageState = n->GetComponent<sk::Image>();
    if (!lbState)
        if (sk::Node* n = node()->Find("lbState")) lbState = n->GetComponent<sk::Text>();
}

void StateNode::RemapReferences(const sk::CloneMap& m) {
    m.Remap(imageState);
    m.Remap(lbState);
}

void StateNode::SetUp(int v, const std::string& text) {
    Bind();
    // A pop still running from an earlier call would keep changing the scale set below, so it is
    // ended first.
    pop_.Kill();
    if (sk::Image* img = imageState.get()) {
        // Maps the sign of v to the sprite order: -1 gives 0 (passed), 0 gives 1 (current), 1
        // gives 2 (ahead).
        img->sprite = stateSprites[v < 0 ? 0 : (v > 0 ? 2 : 1)];
        if (img->sprite) img->SetNativeSize();
        if (v == 0) {
            img->node()->SetUniformScale(0.6f);
            pop_ = sk::ScaleTo(img->node(), 1, 0.3f).SetEase(sk::Ease::OutBack);
        } else {
            img->node()->SetUniformScale(1);
        }
    }
    if (sk::Text* t = lbState.get()) {
        t->node()->SetActive(v == 0);
        t->text = text;
    }
}

// Changes the number only. Sprite, scale and label visibility stay as they were in the template.
void StateNode::SetString(int currentGroup) {
    Bind();
    if (sk::Text* t = lbState.get()) t->text = std::to_string(currentGroup);
}

void LevelState::Bind() {
    for (size_t i = 0; i < stateNodes.size(); ++i)
        if (!stateNodes[i])
            if (sk::Node* n = node()->FindChild("Node" + std::to_string(i + 1))) {
                stateNodes[i] = n->GetComponent<StateNode>();
                if (StateNode* s = stateNodes[i].get()) s->Bind();
            }
    if (!levelStateProgress)
        if (sk::Node* n = node()->Find("Bar/Fill")) levelStateProgress = n->GetComponent<sk::Image>();
    // A negative width means not measured yet, so the bar is measured once and later calls reuse
    // that value.
    if (barWidth_ < 0)
        if (sk::Node* bar = node()->FindChild("Bar")) barWidth_ = bar->rect().width;
}

void LevelState::RemapReferences(const sk::CloneMap& m) {
    for (auto& n : stateNodes) m.Remap(n);
    m.Remap(levelStateProgress);
}

namespace {
int Groups() {
    GameManager* gm = GameManager::Required();
    // Four groups is the bar's unstretched size, since 4 * 0.25 = 1.
    return gm ? gm->GroupCount() : 4;
}

void SetFill(sk::Image* img, int state, int groupCount) {
    if (!img) return;
    // One group: the bar has no steps, so it reads as full once that group is passed.
    const float f = groupCount > 1 ? static_cast<float>(state - 1) / static_cast<float>(groupCount - 1)
                                   : (state > 1 ? 1.0f : 0.0f);
    // With four groups, state 3 fills (3 - 1) / (4 - 1) = 2/3. State 5, one past the last group,
    // gives 4/3 and is cut to 1.
    img->fillAmount = std::clamp(f, 0.0f, 1.0f);
}
}  // namespace

// Spreads the visible nodes evenly along the stretched bar, first node at its left end, the
// last at its right end (the bar's pivot is its left edge).
void LevelState::LayOut(int groupCount) {
    sk::Node* bar = node()->FindChild("Bar");
    if (!bar || barWidth_ <= 0) return;
    // Follows the stretch SetState gives the bar. A 400 wide bar with three groups becomes 300,
    // which puts the nodes at 0, 150 and 300 from its left end.
    const float width = barWidth_ * static_cast<float>(groupCount) * 0.25f;
    const float left = bar->anchoredPosition.x;
    for (int n = 1; n <= 4; ++n) {
        StateNode* s = stateNodes[static_cast<size_t>(n - 1)].get();
        if (!s || n > groupCount) continue;
        const float t = groupCount > 1 ? static_cast<float>(n - 1) / static_cast<float>(groupCount - 1) : 0.0f;
        s->node()->anchoredPosition.x = left + t * width;
    }
}

void LevelState::SetState(int state) {
    Bind();
    const int groups = Groups();
    for (int n = 1; n <= 4; ++n) {
        StateNode* s = stateNodes[static_cast<size_t>(n - 1)].get();
        if (!s) continue;
        // A state above the group count leaves no visible node current, so they all show as
        // passed.
        s->SetUp(n < state ? -1 : (n == state ? 0 : 1), std::to_string(n));
        s->node()->SetActive(n <= groups);
    }
    if (sk::Image* fill = levelStateProgress.get()) {
        // The scale goes on the fill's parent, so the bar and its fill stretch together.
        if (sk::Node* bar = fill->node()->parent()) bar->localScale = {static_cast<float>(groups) * 0.25f, 1, 1};
        SetFill(fill, state, groups);
    }
    LayOut(groups);
}

// Leaves node visibility, positions and the bar's stretch as the last SetState set them. For group
// 3, nodes 1 and 2 are passed and 3 and 4 ahead, so no label shows.
void LevelState::SetStateOnlyFinish(int group) {
    Bind();
    for (int n = 1; n <= 4; ++n)
        if (StateNode* s = stateNodes[static_cast<size_t>(n - 1)].get()) s->SetUp(n < group ? -1 : 1, std::to_string(n));
    SetFill(levelStateProgress.get(), group, Groups());
}
