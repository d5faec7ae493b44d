/*
 * Common steps for the reward dialog tests, from filling the content tree before boot to opening a
 * dialog for a stage. The accessors dereference the singletons unchecked, so a booted game must
 * exist before they are called. The node builders hang their nodes under ones the scene already
 * has, and the string helper replaces the localization loader.
 */
#include "rewards_fixture.h"

#include <filesystem>

#include "core/hud/pool_manager.h"
#include "i18n/localization.h"
#include "platform/scene/particles.h"
#include "rewards/coin_fly.h"
#include "rewards/dialog_box_open.h"
#include "rewards/dialog_win.h"
#include "rewards/small_box.h"
#include "ui/ui_manager.h"

namespace rewardtest {

void FillFromBuiltContent(coretest::Game& g) {
    namespace fs = std::filesystem;
    const fs::path built = fs::path(SK_BINARY_DIR) / "content";
    for (const char* dir : {"UI", "Resources"}) {
        // A folder that was not built is skipped, so without built content nothing is copied.
        if (!fs::exists(built / dir)) continue;
        for (const auto& e : fs::recursive_directory_iterator(built / dir)) {
            if (!e.is_regular_file()) continue;
            const fs::path rel = fs::relative(e.path(), built);
            // The path relative to the build is kept: UI/a/b.png lands at UI/a/b.png in the game's
            // tree.
            const fs::path to = g.content / rel;
            // Anything with "Localization" in its path is left out even when the tree lacks it, so
            // built string tables never mix with the test's own.
            if (fs::exists(to) || rel.string().find("Localization") != std::string::npos) continue;
            // copy_file does not create missing folders, so the parent has to exist first.
            fs::create_directories(to.parent_path());
            fs::copy_file(e.path(), to);
        }
    }
}

SmallBox& Box() { return *UIManager::Instance()->smallBox.get(); }
DialogWin& Win() { return *UIManager::Instance()->dialogWin.get(); }
CoinFly& Fly() { return *CoinFly::Instance(); }
DialogBoxOpen& BoxOpen() { return *DialogBoxOpen::Instance(); }

float Alpha(const sk::Ref<sk::Button>& b) { return b->node()->GetComponent<sk::CanvasGroup>()->alpha; }
bool Active(const sk::Ref<sk::Button>& b) { return b->node()->activeSelf(); }

sk::Node* MakeShot(coretest::Game& g) {
    sk::Node* canvas = g.SceneNode("Canvas");
    sk::Node* shot = canvas->CreateChild("screenShot");
    shot->sizeDelta = {2400, 1400};
    sk::Node* content = shot->CreateChild("content");
    content->sizeDelta = {2400, 1400};
    // A scale and an offset of its own keep the child's transform from being the identity.
    content->SetUniformScale(1.5f);
    content->anchoredPosition = {120, -40};
    return shot;
}

sk::Node* AddPool(coretest::Game& g, int id) {
    sk::Node* managerNode = g.SceneNode("PoolManager");
    sk::Node* poolNode = managerNode->CreateChild("Pool" + std::to_string(id));
    sk::Node* tmpl = poolNode->CreateChild("Template");
    tmpl->AddComponent<sk::ParticleSystem>();
    // The template and the id are set before the manager component is added, so the pool is
    // complete by then.
    poolNode->AddComponent<Pool>()->id = id;
    (void)managerNode->AddComponent<PoolManager>();
    return poolNode;
}

void UseTestStrings() {
    Localization::SetLoader([](const std::string& address) -> std::optional<std::string> {
        // Other languages get no table at all.
        if (address.find("English") == std::string::npos) return std::nullopt;
        return std::string(R"j({"map":{"gift_box_content":"Stage xxxx cleared! (xxxx)","level":"Level xxxx",)j"
                           R"j("home":"Home","claim":"Claim xxxx","reward_title":"Stage reward","win_title":"Well done!",)j"
                           R"j("star_box":"Star box","box_open_title":"Box opened!","reward_claim":"Claim"}})j");
    });
    // Reset follows SetLoader, so the next load goes through the new loader.
    Localization::Reset();
}

void OpenBox(int stage) {
    Box().SetState(stage);
    Box().Show();
}

}  // namespace rewardtest
