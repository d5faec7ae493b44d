#pragma once
// When the main scene is opened on its own (no "ConfigManager" object), reloads the boot
// scene as the only scene so that the normal boot follows.
#include "platform/scene/component.h"

class InitLoad : public sk::ComponentT<InitLoad> {
protected:
    void Awake() override;
};
