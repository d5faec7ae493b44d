// The music of the levels: each level's scene kind picks its loop from the audio manifest,
// a level without one plays its theme's music, and the music switch silences it all.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/game_manager.h"
#include "data/data_manager.h"
#include "game_fixture/fixture.h"
#include "shell/settings.h"
#include "shell/shell_fixture.h"
#include "ui/audio_manager.h"
#include "ui/ui_manager.h"

using coretest::Game;

namespace {

constexpr const char* kManifest = R"({
 "rate": 22050,
 "clips": ["Audio/btnPressed.wav"],
 "music": {"-1": "Audio/Music/menu.wav", "0": "Audio/Music/theme_0.wav"},
 "scenes": {"kitchen": "Audio/Music/scene_kitchen.wav", "living room": "Audio/Music/scene_living_room.wav",
            "beach": "Audio/Music/scene_beach.wav"}
})";

const std::string kKitchen = "Audio/Music/scene_kitchen.wav";
const std::string kLivingRoom = "Audio/Music/scene_living_room.wav";
const std::string kBeach = "Audio/Music/scene_beach.wav";
const std::string kTheme = "Audio/Music/theme_0.wav";
const std::string kMenu = "Audio/Music/menu.wav";

// The game over content whose levels 1-4 show a kitchen, a kitchen, the living room and a
// volcano (a kind with no loop); level 5 has no kind. The audio manager reads the manifest
// from the content root as the program's does.
class LevelMusic : public ::testing::Test {
protected:
    LevelMusic() {
        game = std::make_unique<Game>(true, [](Game& g) {
            const char* kinds[] = {"kitchen", "kitchen", "living room", "volcano"};
            for (int psb = 1; psb <= 4; ++psb) {
                coretest::LevelSpec level = coretest::GridLevel(psb);
                level.sceneKind = kinds[psb - 1];
                coretest::WriteLevel(g.content, level);
            }
            std::filesystem::create_directories(g.content / "Audio");
            std::ofstream(g.content / "Audio/audio.json") << kManifest;
            AudioManager::SetContentRoot(g.content);
            shelltest::WriteStandIns(g);
        });
        game->Step(20);
    }
    ~LevelMusic() override {
        game.reset();
        AudioManager::SetContentRoot({});
    }
    [[nodiscard]] std::vector<std::string> Started(size_t from) const {
        std::vector<std::string> out;
        for (size_t i = from; i < game->audio.music.size(); ++i) {
            EXPECT_TRUE(game->audio.music[i].loop) << game->audio.music[i].clip;
            out.push_back(game->audio.music[i].clip);
        }
        return out;
    }
    std::unique_ptr<Game> game;
};

}  // namespace

TEST_F(LevelMusic, EachLevelPlaysItsSceneLoopAndTheSameLoopGoesOnIntoTheNextLevel) {
    struct Step {
        int level;
        std::vector<std::string> started;  // PlayMusic calls the load makes
        std::string playing;
    };
    const Step steps[] = {
        {1, {kKitchen}, kKitchen},
        {2, {}, kKitchen},  // the same kind: not restarted
        {3, {kLivingRoom}, kLivingRoom},
        {4, {kTheme}, kTheme},  // a kind the manifest has no loop for
        {5, {}, kTheme},        // no kind: the theme's music, already playing
        {1, {kKitchen}, kKitchen},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.level);
        const size_t before = game->audio.music.size();
        ASSERT_TRUE(game->Load(s.level));
        EXPECT_EQ(Started(before), s.started);
        EXPECT_EQ(game->audio.CurrentMusic(), s.playing);
    }
    EXPECT_TRUE(game->Logged("Music: " + kKitchen + " starts (scene kind \"kitchen\")"));
    EXPECT_TRUE(game->Logged("Music: " + kKitchen + " goes on (scene kind \"kitchen\")"));
    EXPECT_TRUE(game->Logged("Music: " + kTheme + " starts (scene kind \"volcano\" has no loop)"));
    EXPECT_TRUE(game->Logged("Music: " + kTheme + " goes on (a level without a scene kind)"));

    // Home keeps its own music, and the next level starts its loop again from home.
    const size_t before = game->audio.music.size();
    UIManager::Instance()->BackHome();
    EXPECT_EQ(Started(before), std::vector<std::string>{kMenu});
    ASSERT_TRUE(game->Load(2));
    EXPECT_EQ(Started(before), (std::vector<std::string>{kMenu, kKitchen}));
}

TEST_F(LevelMusic, MusicSwitchedOffSilencesTheLevelAndSwitchedOnStartsItsLoop) {
    Settings* settings = UIManager::Instance()->settings.get();
    DataManager::SetMusicOpen(1);
    settings->OnButtonPressed(1);  // off
    ASSERT_EQ(DataManager::GetMusicOpen(), 0);
    EXPECT_FALSE(game->audio.IsMusicPlaying());
    const size_t before = game->audio.music.size();
    ASSERT_TRUE(game->Load(3));
    ASSERT_TRUE(game->Load(1));
    EXPECT_TRUE(Started(before).empty());
    EXPECT_FALSE(game->audio.IsMusicPlaying());

    settings->OnButtonPressed(1);  // on, in the kitchen
    EXPECT_EQ(Started(before), std::vector<std::string>{kKitchen});
    ASSERT_TRUE(game->Load(5));  // no kind
    EXPECT_EQ(Started(before), (std::vector<std::string>{kKitchen, kTheme}));
}

// The manifest as the audio manager takes it: what a good one sets, and a bad one changing
// nothing at all.
TEST(AudioManifest, TakesTheMusicAndRefusesABadManifestWhole) {
    struct Case {
        const char* name;
        const char* text;
        bool ok;
        std::string menu, theme0, kitchen;  // what the manager plays afterwards
        const char* error = "";             // part of the error when refused
    };
    const std::string oldMenu = "Audio/Music/menu.wav", oldTheme = "Audio/Music/theme_0.wav";
    const Case cases[] = {
        {"full", R"({"music": {"-1": "m.wav", "0": "t0.wav", "1": "t1.wav"}, "scenes": {"kitchen": "k.wav"}})", true,
         "m.wav", "t0.wav", "k.wav"},
        {"scenes only", R"({"scenes": {"kitchen": "k.wav"}})", true, oldMenu, oldTheme, "k.wav"},
        {"no music at all", R"({"rate": 22050, "clips": []})", true, oldMenu, oldTheme, oldTheme},
        {"not JSON", R"({"music": )", false, oldMenu, oldTheme, oldTheme, "syntax error"},
        {"not an object", R"(["m.wav"])", false, oldMenu, oldTheme, oldTheme, "not a JSON object"},
        {"a theme gap", R"({"music": {"0": "t0.wav", "2": "t2.wav"}, "scenes": {"kitchen": "k.wav"}})", false, oldMenu,
         oldTheme, oldTheme, "gap"},
        {"a key that is no theme", R"({"music": {"first": "t.wav"}})", false, oldMenu, oldTheme, oldTheme, "\"first\""},
        {"a theme below -1", R"({"music": {"-2": "t.wav"}})", false, oldMenu, oldTheme, oldTheme, "\"-2\""},
        {"a loop that is no name", R"({"music": {"-1": "m.wav"}, "scenes": {"kitchen": 7}})", false, oldMenu,
         oldTheme, oldTheme, "scene \"kitchen\""},
        {"an empty loop", R"({"scenes": {"kitchen": ""}})", false, oldMenu, oldTheme, oldTheme, "scene \"kitchen\""},
        {"scenes not an object", R"({"scenes": ["k.wav"]})", false, oldMenu, oldTheme, oldTheme, "\"scenes\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioManager audio;
        std::string error;
        EXPECT_EQ(audio.ApplyManifest(c.text, error), c.ok) << error;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_EQ(audio.ThemeMusic(-1), c.menu);
        EXPECT_EQ(audio.ThemeMusic(0), c.theme0);
        EXPECT_EQ(audio.LevelMusic(0, "kitchen"), c.kitchen);
        EXPECT_EQ(audio.LevelMusic(0, ""), c.theme0);
    }
}
