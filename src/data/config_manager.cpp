/*
 * Gets a level catalogue and drives the boot to its end. Start() asks for the remote catalogue; a
 * failed or unplayable one falls back to UseBuiltin(), and both routes meet in Adopt(), which sets
 * configNew and adds GameScene. Adopt() and OnMainMenuLoaded() each report to AssetLoaded(), and
 * the second report schedules CloseBoot(). The loading callbacks hold a reference to the component
 * and do nothing once it is gone.
 */
#include "data/config_manager.h"

#include "data/data_manager.h"
#include "data/home_screen.h"
#include "platform/assets/asset_loader.h"
#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/registry/services.h"
#include "platform/routine/scheduler.h"
#include "platform/services/settings.h"

// Copies only the two authored settings; the catalogue pointer, the load count and the overlay
// flag start fresh, because they belong to the original's own boot.
ConfigManager::ConfigManager(const ConfigManager& o)
    : ComponentT(o), builtinConfig(o.builtinConfig), debug(o.debug) {}

ConfigManager::~ConfigManager() {
    ReleaseInstance();
}

void ConfigManager::Awake() {
    RegisterInstance();
    if (sk::Svc().settings && sk::Svc().settings->debug) debug = true;
    if (sk::Engine::Exists() && node()->parent() && node()->parent()->isSceneRoot())
        sk::Engine::Get().scenes.DontDestroyOnLoad(node());
    if (sk::Engine::Exists() && !overlayAdded_) {
        overlayAdded_ = true;
        sk::Ref<ConfigManager> self = this;
        // The debug label: 200 px left free at the top, then the text in red at 30 px.
        sk::Engine::Get().AddOverlayPass([self](sk::DrawBuilder& b) {
            ConfigManager* m = self.get();
            if (!m || !m->debug) return;
            sk::TextDraw t;
            t.text = "      Debug!!!!!";
            t.font = "ui";
            t.size = 30;
            t.color = {1, 0, 0, 1};
            t.align = sk::TextAlign::UpperLeft;
            sk::Vec2 screen = sk::Engine::Get().screenSize();
            // With y counted upwards, a 1920 px high screen gives y = 1680 and a text top at 1720,
            // 200 px below the screen's edge.
            t.rect = {0, screen.y - 200 - 40, screen.x, 40};
            b.SetNode(nullptr);
            b.Text(std::move(t));
        });
    }
}

void ConfigManager::Start() { LoadConfig(); }

void ConfigManager::LoadConfig() {
    sk::AssetLoader* loader = sk::Svc().assets;
    if (!loader) {
        sk::LogError("LoadConfig:: no asset loader");
        return;
    }
    sk::Ref<ConfigManager> self = this;
    loader->InstantiateAsync(kRemoteAddress, node(), [self](const sk::AssetHandle& h) {
        if (ConfigManager* m = self.get()) m->OnConfigInstantiated(h.succeeded ? h.result.get() : nullptr, h.error);
    });
}

void ConfigManager::OnConfigInstantiated(sk::Node* instance, const std::string& error) {
    std::string why = error;
    ConfigNew* config = instance ? instance->GetComponent<ConfigNew>() : nullptr;
    // A catalogue that arrives but cannot address a level would break every later load;
    // it is treated as a failed fetch so that the built-in copy takes over.
    if (instance && !config) why = "no ConfigNew on the catalogue object";
    // IsPlayable() also fills in the reason that the refusal below logs.
    if (config && !config->IsPlayable(why)) config = nullptr;
    if (config) {
        sk::LogInfo("LoadConfig:: ConfigNew load success ");
        Adopt(instance);
        return;
    }
    sk::LogInfo("LoadConfig:: ConfigNew load failed ");
    if (instance) {
        sk::LogError("LoadConfig:: remote catalogue refused: " + why);
        sk::Destroy(instance);
    }
    UseBuiltin();
}

// Reached only by way of LoadConfig(), which has already turned back a missing loader. A bundled
// resource is adopted at once, otherwise the same name is fetched asynchronously, and a failure
// still reaches Adopt() as null so that the boot goes on.
void ConfigManager::UseBuiltin() {
    sk::AssetLoader* loader = sk::Svc().assets;
    if (loader->HasResource(builtinConfig)) {
        Adopt(loader->InstantiateResource(builtinConfig, node()));
        return;
    }
    sk::Ref<ConfigManager> self = this;
    loader->InstantiateAsync(builtinConfig, node(), [self](const sk::AssetHandle& h) {
        if (ConfigManager* m = self.get()) {
            if (!h.succeeded) sk::LogError("LoadConfig:: built-in catalogue failed: " + h.error);
            m->Adopt(h.succeeded ? h.result.get() : nullptr);
        }
    });
}

void ConfigManager::Adopt(sk::Node* catalogue) {
    configNew = catalogue ? catalogue->GetComponent<ConfigNew>() : nullptr;
    std::string why;
    // The built-in copy has not been checked before, so the test is made here for both sources.
    if (!configNew || !configNew->IsPlayable(why)) {
        // Without any catalogue the game can still show its home screen; loading a level
        // refuses with an error line instead of reading a missing level list.
        sk::LogError("LoadConfig:: no usable level catalogue" + (why.empty() ? "" : ": " + why));
        configNew = nullptr;
    }
    AssetLoaded();
    sk::Ref<ConfigManager> self = this;
    // Requested after configNew is set, so that code waking in GameScene finds the catalogue
    // already decided.
    sk::Engine::Get().scenes.LoadScene("GameScene", sk::LoadSceneMode::Additive,
                                       [self](sk::Scene* scene, const std::string& err) {
                                           if (ConfigManager* m = self.get()) m->OnMainMenuLoaded(scene, err);
                                       });
}

// A failed scene is counted too; otherwise the count would stay at 1 and the boot scene would
// never close.
void ConfigManager::OnMainMenuLoaded(sk::Scene* scene, const std::string& error) {
    if (!scene) sk::LogError("LoadConfig:: GameScene failed: " + error);
    AssetLoaded();
}

// The first call brings the count to 1 and returns, the second schedules the closing. A further
// call would schedule it again, so each stage must report exactly once.
void ConfigManager::AssetLoaded() {
    ++loadedNum;
    if (loadedNum <= 1) return;
    // The tween library's 0 s interval and empty step take no time: 1 s to the closing step.
    sk::DelayedCall(this, kCloseBootDelay, [this] { CloseBoot(); });
}

void ConfigManager::CloseBoot() {
    auto& scenes = sk::Engine::Get().scenes;
    if (DataManager::GetTutorialFinished() > 0) {
        scenes.UnloadScene("LoadScene");
        if (HomeScreen* home = HomeScreen::Instance()) home->PlayAnim("in");
        return;
    }
    // The level controller has already started level 1 with the tutorial.
    sk::DelayedCall(this, 0.1f, [] { sk::Engine::Get().scenes.UnloadScene("LoadScene"); });
}

// On success why is left untouched. Only theme 0 is checked for levels, so a later theme may still
// have an empty list.
bool ConfigNew::IsPlayable(std::string& why) const {
    if (configTypes.empty()) {
        why = "no theme";
        return false;
    }
    if (configTypes[0].levelConfigs.empty()) {
        why = "theme 0 has no level";
        return false;
    }
    return true;
}
