/*
 * Ties scene kinds to drawable objects through constant tables behind lookup functions. A scene
 * kind turns into a mask of family bits, each catalogue row carries a family mask of its own, and
 * a nonzero AND of the two means that the object suits the scene. Rows also carry a size and a
 * mask of resting poses. A separate lookup groups emoji that are easily confused, so that two
 * objects can be compared by group number. The tables are function-local statics, built on first
 * use and constant afterwards, so the calls need no set-up and no particular order.
 */
#include "objects.h"

#include <array>
#include <cstddef>

namespace levelgen {

// The enum value is the index, so the names must stand in the order of the SceneKind enumerators:
// Kitchen is 1 and gives "kitchen". Pass a real scene only, as operator[] makes no bounds check
// and Count, 11, is one past the last name.
const char* SceneName(SceneKind k) {
    // Sizing the array by Count makes a surplus name fail to compile, but a missing one compiles
    // and leaves a null pointer at the end. A new kind therefore needs its name added at the
    // matching position.
    static const std::array<const char*, std::size_t(SceneKind::Count)> names = {
        "living room", "kitchen", "library", "workshop", "bedroom", "bathroom", "attic", "market", "garden", "beach", "greenhouse"};
    return names[size_t(k)];
}

// ORs family bits into one mask: Kitchen gives 1 | 2 = 3 and Garden gives 256 | 4096 | 128 = 4480.
// An object marked kFood | kPlants, 257, meets both, since 257 & 3 is 1 and 257 & 4480 is 256. The
// highest family bit is 4096, so a combination stays below 8192 and fits in uint16_t.
uint16_t FamiliesOf(SceneKind k) {
    switch (k) {
    case SceneKind::LivingRoom: return kHome | kBooks | kMusic | kToys;
    case SceneKind::Kitchen: return kFood | kKitchenware;
    case SceneKind::Library: return kBooks | kHome | kMusic;
    case SceneKind::Workshop: return kTools | kSports | kHome;
    case SceneKind::Bedroom: return kClothes | kToys | kBooks;
    case SceneKind::Bathroom: return kBath | kClothes | kSea;
    case SceneKind::Attic: return kHome | kToys | kMusic | kClothes;
    case SceneKind::Market: return kFood | kKitchenware | kClothes;
    case SceneKind::Garden: return kPlants | kCritters | kSports;
    case SceneKind::Beach: return kSea | kSports | kClothes;
    case SceneKind::Greenhouse: return kPlants | kCritters;
    // Naming Count instead of writing a default lets compilers that check enum switches warn when
    // a new kind has no case.
    case SceneKind::Count: break;
    }
    // Reached for Count or a value outside the enum, so the mask is never zero.
    return kHome;
}

namespace {
// These are bit masks: SL is 1 | 4 = 5, SH is 1 | 2 = 3 and ALL is 7. Rows that write SH | L or SL
// | H also come to 7, the same as ALL. Test for a pose with &, because == would miss objects that
// can rest in several ways.
constexpr uint8_t S = kStand, H = kHang, L = kLie, SL = kStand | kLie, SH = kStand | kHang, ALL = kStand | kHang | kLie;
}

// Hands out a reference to one shared vector, constructed on the first call under the thread-safe
// initialisation that C++ gives local statics. It is const and lives until the program ends, so
// callers can keep pointers to its elements.
const std::vector<ObjectInfo>& Objects() {
    // Rows fill ObjectInfo by position: emoji, size, poses, family. For example, {0x1FAA3, 112,
    // SH, kTools | kBath | kPlants} may stand or hang but not lie, and its family mask 4 | 1024 |
    // 256 = 1284 overlaps those of Workshop, Bathroom, Garden and Greenhouse. The section headings
    // only help the reader; the mask decides, so 0x1F6DF sits among the sports rows yet carries
    // kSea alone. A row needs at least one bit in each mask, or no bit test can match it.
    static const std::vector<ObjectInfo> objects = {
        // Food
        {0x1F34E, 88, SL, kFood | kPlants}, {0x1F34C, 100, SL, kFood}, {0x1F347, 100, SH, kFood | kPlants}, {0x1F353, 80, SL, kFood | kPlants},
        {0x1F352, 86, SH, kFood | kPlants}, {0x1F351, 88, SL, kFood}, {0x1F34D, 130, S, kFood | kPlants}, {0x1F955, 104, SL, kFood | kPlants},
        {0x1F33D, 112, SL, kFood | kPlants}, {0x1F344, 86, S, kFood | kPlants}, {0x1F966, 100, S, kFood | kPlants}, {0x1F35E, 110, SL, kFood},
        {0x1F9C0, 98, SL, kFood}, {0x1F369, 90, SL, kFood}, {0x1F382, 120, S, kFood}, {0x1F370, 96, S, kFood},
        {0x1F34B, 86, SL, kFood | kPlants}, {0x1F349, 120, SL, kFood | kPlants}, {0x1F350, 90, SL, kFood | kPlants}, {0x1F965, 96, SL, kFood | kSea},
        {0x1F951, 96, SL, kFood | kPlants}, {0x1F336, 94, SH, kFood | kPlants}, {0x1F968, 96, SH, kFood}, {0x1F95E, 110, S, kFood},
        {0x1F36D, 90, SL, kFood | kToys}, {0x1F9C1, 94, S, kFood}, {0x1F36F, 98, S, kFood}, {0x1F95A, 76, SL, kFood},
        {0x1F368, 96, S, kFood | kSea}, {0x1F345, 88, SL, kFood | kPlants}, {0x1F346, 104, SL, kFood | kPlants},
        {0x1F954, 90, SL, kFood | kPlants}, {0x1F9C5, 90, SL, kFood | kPlants}, {0x1F9C4, 86, SH, kFood | kPlants}, {0x1F950, 104, SL, kFood},
        {0x1F956, 130, SL, kFood}, {0x1F9C7, 98, SL, kFood},
        // Kitchenware
        {0x2615, 96, S, kKitchenware}, {0x1F375, 90, S, kKitchenware}, {0x1F95B, 96, S, kKitchenware},
        {0x1F9C2, 90, S, kKitchenware}, {0x1F96B, 90, S, kKitchenware | kFood}, {0x1F944, 100, SH, kKitchenware},
        {0x1F373, 112, SH, kKitchenware}, {0x1FAD6, 112, S, kKitchenware}, {0x1F37C, 96, S, kKitchenware},
        {0x1FAD9, 100, S, kKitchenware | kFood}, {0x1F963, 100, S, kKitchenware}, {0x1F9CB, 100, S, kKitchenware},
        {0x1F9C3, 96, S, kKitchenware}, {0x1F376, 104, S, kKitchenware},
        // Tools
        {0x1F527, 112, SH | L, kTools}, {0x1F528, 116, SH | L, kTools}, {0x1FA9B, 112, SH | L, kTools},
        {0x2699, 96, SL, kTools}, {0x1F9F0, 130, S, kTools}, {0x1FA9A, 130, H | L, kTools}, {0x1F9F2, 96, SL, kTools},
        {0x1F526, 104, SL, kTools | kHome}, {0x1F50B, 92, SL, kTools}, {0x1F9F9, 150, H, kTools | kBath},
        {0x1FAA3, 112, SH, kTools | kBath | kPlants}, {0x1F9EF, 120, S, kTools}, {0x2702, 100, SH | L, kTools | kBooks},
        {0x1F529, 84, SL, kTools}, {0x1FA9D, 90, H, kTools}, {0x1FA9C, 170, S, kTools},
        // Books and paper
        {0x270F, 110, L, kBooks}, {0x1F4DA, 116, S, kBooks}, {0x1F4D6, 112, SL, kBooks}, {0x1F4CE, 84, L, kBooks},
        {0x1F4CC, 80, SL, kBooks}, {0x1F58C, 110, L, kBooks | kHome}, {0x1F3A8, 116, SL, kBooks | kHome},
        {0x1F4D3, 100, SL, kBooks}, {0x1F4D5, 100, SL, kBooks}, {0x1F4D7, 100, SL, kBooks}, {0x1F4DC, 112, SL, kBooks},
        {0x1F58B, 108, L, kBooks}, {0x1F4CF, 116, L, kBooks | kTools}, {0x1F4D0, 110, SL, kBooks},
        {0x1F52D, 130, S, kBooks | kHome}, {0x1F52C, 120, S, kBooks}, {0x1F5FA, 120, SH, kBooks},
        // Clothes
        {0x1F3A9, 110, SH, kClothes}, {0x1F452, 120, SH, kClothes}, {0x1F9E2, 106, SH, kClothes | kSports},
        {0x1F453, 100, SL, kClothes}, {0x1F576, 100, SL | H, kClothes | kSea}, {0x1F9E6, 100, ALL, kClothes},
        {0x1F9E4, 100, ALL, kClothes}, {0x1F9E3, 120, H | L, kClothes}, {0x1F45F, 110, SL, kClothes | kSports},
        {0x1F460, 104, SL, kClothes}, {0x1F462, 116, S, kClothes}, {0x1F45C, 112, SH, kClothes},
        {0x1F392, 124, SH, kClothes | kToys}, {0x1F455, 124, H | L, kClothes}, {0x1F457, 130, H, kClothes},
        {0x1F456, 130, H | L, kClothes}, {0x1F454, 112, H, kClothes}, {0x1F97E, 112, S, kClothes},
        {0x1F45B, 96, SL, kClothes}, {0x1FA73, 112, H | L, kClothes | kSea}, {0x1F459, 112, H | L, kSea},
        {0x1FA74, 100, SL, kSea | kClothes}, {0x1F97F, 104, SL, kClothes},
        // Toys
        {0x1F9F8, 124, S, kToys}, {0x1FA80, 96, SH, kToys}, {0x1FA81, 140, H, kToys}, {0x1F3B2, 84, SL, kToys},
        {0x1F9E9, 96, SL, kToys}, {0x1F3AE, 110, SL, kToys | kHome}, {0x1F579, 100, S, kToys}, {0x1FA86, 110, S, kToys | kHome},
        {0x1F6F9, 140, SL, kToys | kSports}, {0x1FA83, 100, SL, kToys | kSports}, {0x1F697, 120, S, kToys},
        {0x1F680, 120, S, kToys}, {0x26F5, 120, S, kToys | kSea}, {0x1F682, 130, S, kToys}, {0x1FA85, 120, SH, kToys},
        // Music
        {0x1F3B8, 150, SH, kMusic}, {0x1F3BA, 130, SH, kMusic}, {0x1F3BB, 150, SH, kMusic}, {0x1F941, 120, S, kMusic},
        {0x1F3B7, 140, SH, kMusic}, {0x1FA95, 150, SH, kMusic}, {0x1FA97, 130, S, kMusic}, {0x1F4EF, 120, SH, kMusic},
        {0x1F4FB, 120, S, kMusic | kHome}, {0x1F3A7, 110, SH, kMusic | kHome}, {0x1F514, 96, SH, kMusic | kHome},
        {0x1FA98, 124, S, kMusic},
        // Sports
        {0x26BD, 96, SL, kSports}, {0x1F3C0, 100, SL, kSports}, {0x1F3C8, 104, SL, kSports}, {0x26BE, 84, SL, kSports},
        {0x1F3BE, 84, SL, kSports}, {0x1F3D0, 96, SL, kSports | kSea}, {0x1F3D3, 104, SL, kSports},
        {0x1F3F8, 120, SL, kSports}, {0x1F94E, 86, SL, kSports}, {0x1F94F, 100, SL, kSports | kSea},
        {0x1F6DF, 124, SH, kSea}, {0x1F93F, 104, SL | H, kSea | kSports}, {0x1F6B2, 170, S, kSports | kTools},
        {0x1F3D2, 130, SH | L, kSports}, {0x1F94D, 130, SH | L, kSports},
        // Plants
        {0x1F335, 120, S, kPlants}, {0x1F33B, 130, S, kPlants}, {0x1F337, 110, S, kPlants}, {0x1F339, 110, SL, kPlants},
        {0x1F340, 90, SL, kPlants}, {0x1F341, 94, L, kPlants}, {0x1F342, 98, L, kPlants}, {0x1FAB4, 124, S, kPlants | kHome},
        {0x1F33F, 104, SL, kPlants}, {0x1F490, 120, SL, kPlants | kHome}, {0x1F33A, 104, SL, kPlants},
        {0x1F33C, 96, SL, kPlants}, {0x1F330, 80, SL, kPlants}, {0x1F9FA, 120, SH, kPlants | kFood | kBath},
        {0x1FAB5, 124, SL, kPlants | kTools}, {0x1FAB7, 104, SL, kPlants},
        // Critters, whole bodies only
        {0x1F98B, 96, SL, kCritters}, {0x1F41E, 80, SL, kCritters}, {0x1F41D, 84, SL, kCritters},
        {0x1F40C, 92, SL, kCritters}, {0x1F422, 110, SL, kCritters | kSea}, {0x1F986, 104, SL, kCritters | kBath},
        {0x1F989, 110, S, kCritters}, {0x1F41B, 96, SL, kCritters}, {0x1F426, 100, S, kCritters}, {0x1FAB2, 90, SL, kCritters},
        // Sea
        {0x1F41A, 90, SL, kSea | kBath}, {0x1F980, 104, SL, kSea}, {0x1F420, 104, SL, kSea}, {0x1F419, 110, SL, kSea},
        {0x2693, 120, SH | L, kSea}, {0x1F9ED, 96, SL, kSea | kBooks}, {0x1FAB8, 110, S, kSea}, {0x1F99E, 116, SL, kSea},
        {0x1F990, 96, SL, kSea}, {0x1F421, 100, SL, kSea}, {0x1F41F, 104, SL, kSea},
        // Bath
        {0x1F9FC, 96, SL, kBath}, {0x1FAA5, 100, SL, kBath}, {0x1F9F4, 104, S, kBath}, {0x1F9FD, 90, SL, kBath},
        {0x1FA92, 100, SL | H, kBath}, {0x1F9FB, 100, SH, kBath}, {0x1F9F7, 86, L, kBath | kClothes},
        {0x1FAA0, 130, S, kBath}, {0x1F484, 92, SL, kBath}, {0x1FA9E, 120, SH, kBath | kHome}, {0x1FAAE, 96, L, kBath},
        // Home: lights, clocks, gadgets, keepsakes
        {0x1F56F, 104, S, kHome}, {0x1F4A1, 96, SL, kHome | kTools}, {0x1F570, 116, S, kHome}, {0x23F0, 104, S, kHome},
        {0x231A, 90, SL | H, kHome | kClothes}, {0x1F4F7, 104, SL, kHome}, {0x1F4F1, 96, SL, kHome},
        {0x260E, 110, S, kHome}, {0x1F4BB, 124, S, kHome | kBooks}, {0x1F5B1, 90, SL, kHome}, {0x1F3FA, 124, S, kHome},
        {0x1F5FF, 124, S, kHome}, {0x1FA94, 96, S, kHome}, {0x1F3EE, 116, H, kHome}, {0x1F5BC, 124, H, kHome},
        {0x1F9F5, 90, SL, kHome | kClothes}, {0x1F9F6, 96, SL, kHome | kClothes}, {0x1F511, 90, SH | L, kHome},
        {0x1F5DD, 100, SH | L, kHome | kBooks}, {0x1F512, 90, SH, kHome | kTools}, {0x1FA91, 160, S, kHome},
        {0x1F4FA, 130, S, kHome}, {0x1F4FC, 100, SL, kHome}, {0x1F4BE, 90, SL, kHome}, {0x1F4FD, 124, S, kHome},
        {0x1F52E, 100, S, kHome}, {0x2602, 150, H | L, kHome | kClothes}, {0x1F302, 150, H | L, kHome | kClothes},
        {0x1F48D, 76, SL, kHome | kBath}, {0x1F9F3, 130, SL, kHome | kClothes}, {0x1F6CD, 120, SH, kHome | kClothes},
        {0x1FAA4, 100, SL, kHome}, {0x1F4E2, 110, SL, kHome}, {0x1FAAB, 90, SL, kHome | kTools},
    };
    return objects;
}

}  // namespace levelgen

namespace levelgen {
// Returns the position, counted from 1, of the first group that holds e, so 0x2602 and 0x1F302
// both give 2. Two objects that both return 0 are not look-alikes, so rule out 0 before comparing
// numbers.
int LookAlikeSet(char32_t e) {
    // List an emoji in one group only, since the search stops at its first hit. The numbers come
    // from position, so a group inserted in the middle renumbers those after it.
    static const std::vector<std::vector<char32_t>> sets = {
        {0x1F4D3, 0x1F4D5, 0x1F4D7, 0x1F4DA, 0x1F4D6}, {0x2602, 0x1F302}, {0x1F511, 0x1F5DD}, {0x1F45F, 0x1F97E, 0x1F462},
        {0x2615, 0x1F375}, {0x1F3C8, 0x1F3C9}, {0x26BE, 0x1F94E, 0x1F3BE}, {0x1F347, 0x1F352}, {0x1F34E, 0x1F345, 0x1F351},
        {0x1F420, 0x1F41F, 0x1F421}, {0x1F990, 0x1F99E}, {0x1F453, 0x1F576}, {0x1F3B8, 0x1FA95, 0x1F3BB}, {0x1F3BA, 0x1F4EF, 0x1F3B7},
        {0x1F570, 0x23F0}, {0x1F9E6, 0x1F9E4}, {0x1F33C, 0x1F33B}, {0x1F339, 0x1F337}, {0x1F341, 0x1F342}, {0x1F4CF, 0x1F4D0},
        {0x270F, 0x1F58B, 0x1F58C}, {0x1F3D2, 0x1F94D}, {0x1F9C5, 0x1F9C4}, {0x1F4FC, 0x1F4BE}, {0x1F95B, 0x1F37C}, {0x1F50B, 0x1FAAB}, {0x1F4F1, 0x1F4BB}, {0x1F3A9, 0x1F452}, {0x1F33F, 0x1F340},
    };
    // Adding 1 keeps the first group, index 0, distinct from the result for an unlisted emoji.
    for (std::size_t i = 0; i < sets.size(); ++i)
        for (char32_t c : sets[i])
            if (c == e) return int(i) + 1;
    return 0;
}
}  // namespace levelgen
