#pragma once
// Boot sequence of the catalogue: instantiates the remote catalogue (the built-in copy when
// that fails), adds the main scene "GameScene", and once both have completed closes the boot
// scene "LoadScene". Lives on the object named "ConfigManager" of the boot scene and
// survives every scene change; holds the catalogue for the rest of the run.
#include <string>

#include "data/config_new.h"
#include "platform/registry/single_instance.h"
#include "platform/scene/component.h"
#include "platform/scene/node.h"

class ConfigManager : public sk::ComponentT<ConfigManager>, public sk::SingleInstance<ConfigManager> {
public:
    static constexpr const char* kRemoteAddress = "Assets/Resources_moved/ConfigNew_remote.prefab";
    // Game seconds from the catalogue and the main scene both being in to the boot screen closing.
    static constexpr float kCloseBootDelay = 1.0f;


    // Built-in resource holding the catalogue copy, used when the remote one fails.
    std::string builtinConfig = "ConfigNew_builtin";
    ConfigNew* configNew = nullptr;  // the catalogue in use; null until loaded
    int loadedNum = 0;
    // Debug switch: set in the boot scene or by the settings' `debug`. Makes hints free and
    // shows the level-jump control and the "Debug!!!!!" label.
    bool debug = false;

    // Completion of the additive load of "GameScene".
    void OnMainMenuLoaded(sk::Scene* scene, const std::string& error);
    // Counts one completion (catalogue, then main scene); the second starts the closing step.
    void AssetLoaded();

    ConfigManager() = default;
    ConfigManager(const ConfigManager& o);
    ~ConfigManager() override;

protected:
    void Awake() override;
    void Start() override;

private:
    void LoadConfig();
    void OnConfigInstantiated(sk::Node* instance, const std::string& error);
    void UseBuiltin();
    void Adopt(sk::Node* catalogue);
    void CloseBoot();
    bool overlayAdded_ = false;
};
