// The level catalogue (the ConfigNew prefab) as the boot reads it: the prefab with every
// game component registered, as the game does at start-up, then the playability check the
// level controller relies on. Seeds of the game's own prefabs make it reach the readers of
// the other game components too.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/register_core.h"
#include "data/config_new.h"
#include "platform/core/log.h"
#include "platform/scene/node.h"
#include "platform/scene/prefab.h"
#include "platform/scene/texture.h"
#include "shell/register_game.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    sk::SetLogSink([](sk::LogLevel, std::string_view) {});
    RegisterGameComponents();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    sk::PrefabContext ctx;
    ctx.address = "Assets/Resources_moved/ConfigNew_remote.prefab";
    ctx.sprite = [](const std::string& name) -> sk::SpritePtr {
        auto s = std::make_shared<sk::Sprite>();
        s->name = name;
        s->texture = sk::CreateTexture(name, 1, 1, std::vector<uint8_t>(4, 0xff));
        s->region = {0, 0, 1, 1};
        return s;
    };
    std::string error;
    std::unique_ptr<sk::Node> root = sk::ParsePrefab(text, ctx, error);
    if (!root) {
        if (error.empty()) {
            fprintf(stderr, "catalogue refused without an error message\n");
            __builtin_trap();
        }
        return 0;
    }
    if (ConfigNew* config = root->GetComponent<ConfigNew>()) {
        std::string why;
        if (config->IsPlayable(why)) {
            // What the level controller then addresses: level 1 of theme 0.
            (void)config->configTypes.at(0).levelConfigs.at(0).psb;
        } else if (why.empty()) {
            fprintf(stderr, "unplayable catalogue without a reason\n");
            __builtin_trap();
        }
    }
    (void)sk::WritePrefab(*root);
    return 0;
}
