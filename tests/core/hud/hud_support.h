#pragma once
// A booted game whose HUD has a mascot (a small figure with every animation the HUD plays)
// and, when asked, a level 1 of chosen group sizes.
#include <string>
#include <vector>

#include "game_fixture/fixture.h"

class GameMenu;
class Pool;
namespace sk {
class Node;
}

namespace hudtest {

// Level 1 with `sizes[g - 1]` items in group g, laid out on a grid inside the picture.
coretest::LevelSpec LevelOfGroups(const std::vector<int>& sizes);

struct Hud {
    explicit Hud(std::vector<int> groups = {}, int resumeGroup = 0);
    coretest::Game game;
    GameMenu& menu() const;
    [[nodiscard]] float now() const;
    // Steps single frames until pred holds; the number of frames taken, or -1 after `limit`.
    int FramesUntil(const std::function<bool()>& pred, int limit = 200);
};

[[nodiscard]] Pool& FlyIconPool();
// Active children of the fly-icon root with a FlyIcon.
[[nodiscard]] std::vector<sk::Node*> FlyingIcons();

}  // namespace hudtest
