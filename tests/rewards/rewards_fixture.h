#pragma once
// Shared steps of the reward dialog tests: the booted game of the whole-game fixture, its
// dialogs, a picture copy standing in for the won level, an effect pool added at run time.
#include <string>

#include "game_fixture/fixture.h"
#include "platform/scene/graphics.h"

class CoinFly;
class DialogBoxOpen;
class DialogWin;
class SmallBox;

namespace rewardtest {

// Before boot: the built content's UI art and resource prefabs that the hand-made tree lacks
// (screens placing newer prefabs than the tree was written for), existing files kept.
void FillFromBuiltContent(coretest::Game& g);

SmallBox& Box();
DialogWin& Win();
CoinFly& Fly();
DialogBoxOpen& BoxOpen();

// Alpha of a button's canvas group.
float Alpha(const sk::Ref<sk::Button>& b);
bool Active(const sk::Ref<sk::Button>& b);
// A stand-in for the win flow's copy of the level: a node under the canvas with one child.
sk::Node* MakeShot(coretest::Game& g);
// Adds pool `id` (a template holding a particle emitter) under the pool manager and lets a
// fresh manager find it; returns the pool's node.
sk::Node* AddPool(coretest::Game& g, int id);
// Serves a small English table (every text with its "xxxx" placeholders) for the game's lookups.
void UseTestStrings();
// The stage reward dialog opened for `stage` of the loaded level, as the group logic does.
void OpenBox(int stage);

}  // namespace rewardtest
