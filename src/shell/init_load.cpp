/*
 * Awake stops at the first loaded scene containing "ConfigManager"; otherwise it loads
 * "LoadScene".
 */
#include "shell/init_load.h"

#include "platform/engine/engine.h"

void InitLoad::Awake() {
    auto& scenes = sk::Engine::Get().scenes;
    for (sk::Scene* s : scenes.scenes())
        if (s->Find("ConfigManager")) return;
    scenes.LoadScene("LoadScene", sk::LoadSceneMode::Single);
}
