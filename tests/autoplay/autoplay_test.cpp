// The built-in player against the whole game: it wins levels with nothing but touches,
// pans to items out of view, misses at its miss rate (and retries what that loses), and
// passes the first-run tutorial.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "autoplay/auto_player.h"
#include "autoplay/invariants.h"
#include "core/game_manager.h"
#include "core/tutorial.h"
#include "data/data_manager.h"
#include "data/star_box.h"
#include "game_fixture/fixture.h"

using coretest::Game;

namespace {

constexpr float kFrame = 0.1f;  // the fixture's frame time

// Boots the game with the player's touches as the only input. The fixture's asset store
// reads in-thread, as the headless program's does, so loads land on the next frame.
class PlayerRun {
public:
    PlayerRun(bool tutorialFinished, AutoPlayer::Config config, std::function<void(Game&)> beforeBoot = {})
        : game(tutorialFinished, std::move(beforeBoot)), player(config) {}

    // Plays until `until` holds or `seconds` of game time have passed.
    bool PlayUntil(const std::function<bool()>& until, float seconds) {
        for (int frame = 0; frame < static_cast<int>(seconds / kFrame); ++frame) {
            if (until()) return true;
            game.engine.Step(kFrame, player.NextFrame(kFrame));
        }
        return until();
    }

    // As PlayUntil, with the game invariants checked after every frame; the first broken
    // one ends the run and is kept in `broken`.
    bool PlayChecked(const std::function<bool()>& until, float seconds) {
        Invariants rules;
        for (int frame = 0; frame < static_cast<int>(seconds / kFrame) && broken.empty(); ++frame) {
            if (until()) return true;
            rules.Begin();
            game.engine.Step(kFrame, player.NextFrame(kFrame));
            broken = rules.Check(kFrame);
        }
        return broken.empty() && until();
    }

    Game game;
    AutoPlayer player;
    std::string broken;
};

AutoPlayer::Config Config(double missRate, int levels, uint64_t seed = 5) {
    AutoPlayer::Config c;
    c.seed = seed;
    c.missRate = missRate;
    c.levels = levels;
    c.hintRate = 0;
    return c;
}

// Level 1 spread over a picture twice the screen's width: two items of every group lie
// beyond the screen's edges at the fit scale, so they can only be reached by panning.
void WideFirstLevel(Game& g) {
    coretest::LevelSpec wide = coretest::GridLevel(1, 2400, 300);
    for (coretest::ItemSpec& it : wide.items) it.x = (it.index - 2) * 950.0f;
    coretest::WriteLevel(g.content, wide);
}

}  // namespace

TEST(AutoPlayer, WinsLevelsFromTheHomeScreenWithTouchesAlone) {
    struct Case {
        const char* name;
        std::function<void(Game&)> content;
    };
    for (const Case& c : {Case{"items in view", {}}, Case{"items beyond the screen's edges", WideFirstLevel}}) {
        SCOPED_TRACE(c.name);
        PlayerRun run(true, Config(0, 1), c.content);
        const int coins = DataManager::GetCoin();
        ASSERT_TRUE(run.PlayUntil([&] { return run.player.done(); }, 400));
        EXPECT_EQ(run.player.wins(), 1);
        EXPECT_EQ(DataManager::GetCompleteCount(), 1);
        EXPECT_EQ(DataManager::GetUnlockedLevel(0), 2);
        EXPECT_EQ(run.player.finds(), 9);  // 3 groups of 3
        EXPECT_EQ(run.player.misses(), 0);
        EXPECT_EQ(run.game.gm().HP, run.game.gm().MaxHP);  // no tap went astray
        // The stage rewards after groups 1 and 2, claimed for free.
        EXPECT_EQ(run.player.rewardsClaimed(), 2);
        EXPECT_GT(DataManager::GetCoin(), coins);
        EXPECT_TRUE(run.game.rewarded.empty());
    }
}

TEST(AutoPlayer, GoesOnFromTheWinDialogToTheNextLevel) {
    PlayerRun run(true, Config(0, 2));
    ASSERT_TRUE(run.PlayUntil([&] { return run.player.done(); }, 800));
    EXPECT_EQ(DataManager::GetCompleteCount(), 2);
    EXPECT_EQ(DataManager::GetUnlockedLevel(0), 3);
    EXPECT_EQ(run.game.gm().currentLevel, 2);
}

TEST(AutoPlayer, MissesAtItsMissRate) {
    {
        SCOPED_TRACE("some misses: hearts are lost, the level is still won");
        PlayerRun run(true, Config(0.3, 1, 11));
        int fewestHearts = run.game.gm().MaxHP;
        ASSERT_TRUE(run.PlayUntil([&] {
            if (run.game.gm().currentLevel >= 0) fewestHearts = std::min(fewestHearts, run.game.gm().HP);
            return run.player.done();
        }, 600));
        EXPECT_GT(run.player.misses(), 0);
        EXPECT_LT(fewestHearts, run.game.gm().MaxHP);  // the misses were real misses
        EXPECT_EQ(run.player.finds(), 9);
    }
    {
        SCOPED_TRACE("every tap misses: the level is lost and retried");
        PlayerRun run(true, Config(1, 1));
        ASSERT_TRUE(run.PlayUntil([&] { return run.player.retries() >= 2; }, 300));
        run.PlayUntil([] { return false; }, 1);  // the second retry's tap lands
        EXPECT_GE(run.player.misses(), 10);
        EXPECT_EQ(run.player.finds(), 0);
        EXPECT_EQ(DataManager::GetCompleteCount(), 0);
        EXPECT_GE(run.game.interstitials, 2);  // each retry restarts the level through an ad request
    }
}

TEST(AutoPlayer, PassesTheFirstRunTutorialAndPlaysOn) {
    PlayerRun run(false, Config(0, 1));
    ASSERT_TRUE(run.PlayUntil([&] { return run.game.gm().tutorial.get() != nullptr; }, 10));
    ASSERT_TRUE(run.PlayUntil([&] { return run.player.tutorialPassed(); }, 120));
    EXPECT_EQ(DataManager::GetTutorialFinished(), 1);
    EXPECT_TRUE(run.game.gm().tutorialFinished);
    EXPECT_EQ(run.game.gm().HP, run.game.gm().MaxHP);
    ASSERT_TRUE(run.PlayUntil([&] { return run.player.done(); }, 400));
    EXPECT_EQ(DataManager::GetCompleteCount(), 1);
}

// A careless player (a third of its decisions go to pressing whatever shows, back, home,
// pause, drags, pinches, double taps, settings and the language list) still wins, and every
// invariant holds after every frame.
TEST(AutoPlayer, ChaosRunsHoldEveryInvariant) {
    for (uint64_t seed : {3u, 8u, 21u}) {
        SCOPED_TRACE(seed);
        AutoPlayer::Config c = Config(0.1, 3, seed);
        c.chaos = 0.3;
        PlayerRun run(true, c);
        EXPECT_TRUE(run.PlayChecked([&] { return run.player.done(); }, 3000)) << run.broken;
        EXPECT_EQ(run.broken, "");
        EXPECT_GT(run.player.chaosActs(), 20);
        const int won = DataManager::GetCompleteCount();
        EXPECT_EQ(DataManager::GetStar() + StarBox::SpentStars(DataManager::GetBoxOpenCount()), won);
    }
}
