/*
 * Registers the reward components under the names prefabs use. Four have no settings of their own
 * here; the two dialogs get a reader that builds the component from JSON and a writer that puts
 * the same members back. Bad data stops the load with an exception instead of reaching the
 * dialogs.
 */
#include "rewards/register_rewards.h"

#include <nlohmann/json.hpp>
#include <array>
#include <stdexcept>
#include <string>

#include "platform/scene/prefab.h"
#include "rewards/box_progress.h"
#include "rewards/coin_fly.h"
#include "rewards/dialog_box_open.h"
#include "rewards/dialog_win.h"
#include "rewards/next_level_item.h"
#include "rewards/small_box.h"

using json = nlohmann::json;

namespace {
// A missing member keeps the default already in `out`. One that is present must have exactly N
// integers: three numbers for the four star counts throw.
template <size_t N>
void ReadInts(const json& j, const char* member, std::array<int, N>& out) {
    auto it = j.find(member);
    if (it == j.end()) return;
    if (!it->is_array() || it->size() != N)
        throw std::runtime_error(std::string(member) + " must be an array of " + std::to_string(N) + " ints");
    for (size_t i = 0; i < N; ++i) {
        if (!(*it)[i].is_number_integer()) throw std::runtime_error(std::string(member) + " holds a non-integer");
        out[i] = (*it)[i].get<int>();
    }
}
}  // namespace

void RegisterRewardsComponents() {
    sk::RegisterPlainComponentType<SmallBox>("SmallBox");
    sk::RegisterPlainComponentType<CoinFly>("CoinFly");
    sk::RegisterPlainComponentType<BoxProgress>("BoxProgress");
    sk::RegisterPlainComponentType<NextLevelItem>("NextLevelItem");
    sk::RegisterComponentType<DialogWin>(
        "DialogWin",
        [](const json& j, sk::PrefabContext&) {
            auto c = std::make_unique<DialogWin>();
            ReadInts(j, "boxNeedStarArr", c->boxNeedStarArr);
            // DialogWin::Progress calls a box full once its stars reach the need, so a need of 0
            // would be met by any win.
            for (int need : c->boxNeedStarArr)
                if (need <= 0) throw std::runtime_error("boxNeedStarArr needs positive star counts");
            c->localTargets.Read(j, "localTargets");
            return c;
        },
        [](const sk::Component& comp, json& j) {
            auto& c = static_cast<const DialogWin&>(comp);
            // Member names must match those in the reader, or a saved prefab would load with
            // defaults.
            j["boxNeedStarArr"] = c.boxNeedStarArr;
            c.localTargets.Write(c.node(), j, "localTargets");
        });
    sk::RegisterComponentType<DialogBoxOpen>(
        "DialogBoxOpen",
        [](const json& j, sk::PrefabContext&) {
            auto c = std::make_unique<DialogBoxOpen>();
            // The component's own initial value is the fallback for an absent member; a value of
            // the wrong type throws.
            c->moveSpeed = j.value("moveSpeed", c->moveSpeed);
            c->baseRewardCoin = j.value("baseRewardCoin", c->baseRewardCoin);
            ReadInts(j, "claims", c->claims);
            return c;
        },
        [](const sk::Component& comp, json& j) {
            auto& c = static_cast<const DialogBoxOpen&>(comp);
            j["moveSpeed"] = c.moveSpeed;
            j["baseRewardCoin"] = c.baseRewardCoin;
            j["claims"] = c.claims;
        });
}
