// The objects a level may show, hidden or as clutter: which emoji draws each,
// how big it is next to the others, how it can rest in a scene (standing on a
// surface, hanging from a hook, lying on the floor) and which scenes it belongs in.
#pragma once

#include <cstdint>
#include <vector>

namespace levelgen {

enum class SceneKind {
    LivingRoom, Kitchen, Library, Workshop, Bedroom, Bathroom, Attic, Market, Garden, Beach, Greenhouse, Count
};
const char* SceneName(SceneKind k);

// Ways an object can rest; an object lists every way it can.
enum Pose : uint8_t { kStand = 1, kHang = 2, kLie = 4 };

// Object families; a scene kind draws its targets and clutter from a few of them.
enum Family : uint16_t {
    kFood = 1, kKitchenware = 2, kTools = 4, kBooks = 8, kClothes = 16, kToys = 32, kMusic = 64, kSports = 128,
    kPlants = 256, kSea = 512, kBath = 1024, kHome = 2048, kCritters = 4096,
};

struct ObjectInfo {
    char32_t emoji;
    float size;       // long side in picture px at the nearest depth, before the level's scale
    uint8_t poses;    // Pose bits
    uint16_t family;  // Family bits
};

// Every object the generator may draw. None looks like a piece of the game's
// own interface (gift box, star, coin, heart, crown, trophy, the dog mascot, the
// hint magnifier or its target ring), and no animal is only a head.
const std::vector<ObjectInfo>& Objects();

// The families a scene kind draws from.
uint16_t FamiliesOf(SceneKind k);

}  // namespace levelgen

namespace levelgen {
// Objects that a player could take for one another (two closed books, two
// umbrellas) share a number here; others have 0. A level never shows one as
// clutter while the other is a target.
int LookAlikeSet(char32_t emoji);
}  // namespace levelgen
