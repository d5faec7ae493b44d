#pragma once
// The stage track (numbered nodes joined by a bar) and the gift icon at its end, with the
// flying copies of both.
#include <array>

#include "platform/scene/graphics.h"
#include "platform/tween/tween_manager.h"

class GiftBox : public sk::ComponentT<GiftBox> {
public:
    sk::Ref<sk::Node> tailVFX;   // child "Tail": trail switched on while the gift flies
    sk::Ref<sk::Node> imageBox;  // child "Box"
    sk::Ref<sk::Node> imageStar; // child "Star"

    void SetAsStar(bool isStar);
    void RemapReferences(const sk::CloneMap& m) override;

protected:
    void Awake() override;
};

// One node of the track: passed, current (numbered, pops in) or ahead.
class StateNode : public sk::ComponentT<StateNode> {
public:
    sk::Ref<sk::Image> imageState;  // child "Image"
    sk::Ref<sk::Text> lbState;      // child "lbState"
    std::array<sk::SpritePtr, 3> stateSprites;  // passed, current, ahead

    // v < 0 passed, 0 current, > 0 ahead; `text` is shown only on the current node.
    void SetUp(int v, const std::string& text);
    void SetString(int currentGroup);
    void RemapReferences(const sk::CloneMap& m) override;
    void Bind();

protected:
    void Awake() override { Bind(); }

private:
    sk::TweenHandle pop_;
};

class LevelState : public sk::ComponentT<LevelState> {
public:
    std::array<sk::Ref<StateNode>, 4> stateNodes;  // children "Node1" .. "Node4"
    sk::Ref<sk::Image> levelStateProgress;         // "Bar/Fill"; its parent "Bar" is stretched

    // Node `state` current, earlier ones passed; nodes beyond the level's group count hidden.
    void SetState(int state);
    // Nodes before `group` passed, the rest ahead, none current; the bar grows to `group`.
    void SetStateOnlyFinish(int group);
    void RemapReferences(const sk::CloneMap& m) override;
    void Bind();

protected:
    void Awake() override { Bind(); }

private:
    void LayOut(int groupCount);
    float barWidth_ = -1;  // full width of the bar (four groups), canvas units
};
