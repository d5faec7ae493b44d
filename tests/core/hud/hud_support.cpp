/*
 * Prepares and boots the game that the HUD tests share. The Hud constructor passes the fixture a
 * set-up callback that writes a mascot prefab and, when asked, its own level 1 and a saved group;
 * level 1 is loaded only after that, so it picks all of them up. The other helpers reach the
 * running game through the GameMenu, PoolManager and Engine singletons, so they need a live Hud.
 */
#include "hud_support.h"

#include <fstream>

#include "core/game_manager.h"
#include "core/hud/game_menu.h"
#include "core/hud/pool_manager.h"
#include "platform/engine/engine.h"

namespace hudtest {
namespace {
// Builds the prefab's JSON by hand. Each animation turns the one bone, head, with a last key
// placed exactly at the clip's duration.
void WriteMascot(const std::filesystem::path& content) {
    const std::pair<const char*, float> anims[] = {
        {"idle", 1.6f},           {"thinking", 2.267f},      {"touch", 1.367f},      {"item2", 1.367f},
        {"hint_zuoshangkan", 1.6f}, {"hint_shangkan", 1.6f}, {"hint_youshangkan", 1.6f},
        {"hint_zuoxiakan", 1.6f}, {"hint_xiakan", 1.6f},     {"hint_youxiakan", 1.6f}};
    std::string list;
    for (const auto& [name, d] : anims) {
        if (!list.empty()) list += ",";
        list += "\"" + std::string(name) + "\":{\"duration\":" + std::to_string(d) +
                ",\"tracks\":[{\"bone\":\"head\",\"rot\":[[0,0],[" + std::to_string(d) + ",5]]}]}";
    }
    // An ofstream does not create missing directories; it would just fail to open, without an
    // exception.
    std::filesystem::create_directories(content / "Resources");
    std::ofstream(content / "Resources/Mascot.prefab")
        << R"({"format":1,"root":{"name":"Mascot","rect":{"size":[400,420]},"components":[{"type":"SkeletonView","default":"idle","animations":{)"
        << list << R"(}}],"children":[{"name":"head","rect":{"size":[10,10]}}]}})";
}
}  // namespace

// Groups and indices count from 1 while g counts from 0. Item 1 of group 1 lands at (-400, -250)
// and item 3 of group 2 at (0, 0). Steps of 200 and 250 keep the 100-wide boxes apart.
coretest::LevelSpec LevelOfGroups(const std::vector<int>& sizes) {
    coretest::LevelSpec level;
    level.psb = 1;
    for (size_t g = 0; g < sizes.size(); ++g)
        for (int i = 1; i <= sizes[g]; ++i)
            level.items.push_back({static_cast<int>(g) + 1, i, static_cast<float>((i - 3) * 200),
                                  static_cast<float>((static_cast<int>(g) - 1) * 250), 100, 100});
    return level;
}

// Empty groups keep the fixture's own level 1, and a resumeGroup of 0 writes no save.
Hud::Hud(std::vector<int> groups, int resumeGroup)
    : game(true, [groups, resumeGroup](coretest::Game& g) {
          WriteMascot(g.content);
          if (!groups.empty()) coretest::WriteLevel(g.content, LevelOfGroups(groups));
          if (resumeGroup > 0) g.prefs.SetInt("gameGroup", resumeGroup);
      }) {
    // Throws because the fatal gtest assertions return from the function and cannot be used in a
    // constructor.
    if (!game.Load(1)) throw std::runtime_error("level 1 did not load");
}

GameMenu& Hud::menu() const { return *GameMenu::Instance(); }

float Hud::now() const { return sk::Engine::Get().time.time; }

// Tests pred before the first step, so a condition that already holds gives 0.
int Hud::FramesUntil(const std::function<bool()>& pred, int limit) {
    for (int i = 0; i <= limit; ++i) {
        if (pred()) return i;
        game.Step();
    }
    return -1;
}

Pool& FlyIconPool() { return *PoolManager::Instance()->standAloneFlyIconPool.get(); }

std::vector<sk::Node*> FlyingIcons() {
    std::vector<sk::Node*> out;
    sk::Node* root = GameMenu::Instance()->flyIconRoot.get();
    for (size_t i = 0; i < root->childCount(); ++i)
        if (sk::Node* c = root->child(i); c->activeSelf() && c->GetComponent<FlyIcon>()) out.push_back(c);
    return out;
}

}  // namespace hudtest
