#pragma once
// What a level picture shows, on the root of its level asset: the scene kind ("kitchen",
// "living room", ...) that picks the level's music loop. A level without one (a level made
// before kinds were written, or by another tool) has no kind and plays its theme's music.
#include <string>

#include "platform/scene/component.h"

class LevelScene : public sk::ComponentT<LevelScene> {
public:
    std::string kind;
};
