#pragma once
// The real game booted headless over a small hand-made content tree: six levels of 3 groups
// x 3 items (level 5 a narrow picture, level 6 with overlapping items), the shipped scenes,
// the catalogues, tiny PNGs. Content is "remote": a fake HTTP client serves the tree (and
// can fail chosen addresses), so download caches exist. Frames are 0.1 s.
#include <atomic>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ads/advertising.h"
#include "autoplay/invariants.h"
#include "platform/assets/asset_loader.h"
#include "platform/assets/asset_store.h"
#include "platform/core/clock.h"
#include "platform/engine/engine.h"
#include "platform/registry/services.h"
#include "platform/services/haptics.h"
#include "platform/services/http.h"
#include "platform/services/outbox.h"
#include "platform/services/memory_prefs.h"
#include "platform/services/recording_audio.h"
#include "platform/services/settings.h"
#include "support/png.h"

class GameManager;
class Item;

namespace coretest {

class Game;

// Stands in for the ads manager: an interstitial is counted and over at once (or answered by
// `onInterstitial` when a test sets it), a banner is counted, a rewarded request is kept in
// Game::rewarded for the test to close or reward.
struct FixtureAds final : Advertising {
    explicit FixtureAds(Game& g) : game(g) {}
    void ShowInterstitial(std::function<void()> done) override;
    void ShowRewarded(std::function<void()> onClose, std::function<void()> onReward) override;
    void ShowBanner() override;
    [[nodiscard]] bool IsRewardedReady() override { return true; }

    std::function<void(std::function<void()> done)> onInterstitial;
    Game& game;
};

using sk::test::EncodePng;  // solid-colour test pictures

struct ItemSpec {
    int group = 1, index = 1;
    float x = 0, y = 0, w = 100, h = 100;  // picture-local, centre of the item
    bool companions = false;               // a shadow and a mask
};
struct LevelSpec {
    int psb = 1;
    float width = 2400, height = 1400;  // 1400 = the view's height: fit scale exactly 1
    std::vector<ItemSpec> items;
    int picturePixels[2] = {4, 4};  // size of the PNGs behind the sprites
    int itemPixels[2] = {128, 4};
    std::string pictureName = "picture.png";
    std::string pictureBytes;  // replaces the plain PNG when set (e.g. a photo-like JPEG)
    std::string sceneKind;     // the root's LevelScene kind; none when empty
};
// 3 groups of 3 items, item (g, i) at ((i - 2) * 300, (g - 2) * 300), 100 x 100.
LevelSpec GridLevel(int psb, float width = 2400, float spacing = 300);
void WriteLevel(const std::filesystem::path& root, const LevelSpec& level);

// Serves files of a directory as the content server; chosen addresses fail with an error.
class FakeHttp final : public sk::IHttp {
public:
    explicit FakeHttp(std::filesystem::path root) : root_(std::move(root)) {}
    void Get(std::string url, sk::HttpHeaders, sk::HttpCallback cb) override;
    void Post(std::string, sk::HttpHeaders, std::string, sk::HttpCallback cb) override;
    void Pump() override;
    void Shutdown(double) override {}

    std::map<std::string, std::string> failures;  // address -> error text
    std::vector<std::string> requested;           // addresses, in order
    std::vector<std::pair<std::string, std::string>> posts;  // url, body

private:
    std::filesystem::path root_;
    std::deque<std::pair<sk::HttpCallback, sk::HttpResponse>> done_;
};

class Game {
public:
    // With `bundled` set, plays that content root (e.g. the generated content) from disk
    // instead of the hand-made tree.
    explicit Game(bool tutorialFinished = true, std::function<void(Game&)> beforeBoot = {},
                  std::filesystem::path bundled = {});
    ~Game();

    // Runs frames of 0.1 s. After each the game invariants are checked (autoplay/invariants.h);
    // the first broken one fails the test. Values a test sets between frames are taken as
    // they are: the rules of change compare a frame with how it began.
    void Step(int frames = 1);
    void StepInput(std::vector<sk::Touch> touches);
    // Delivers loads (no game time passes) until pred holds; false after 5 s of waiting.
    bool PumpUntil(const std::function<bool()>& pred);
    // LoadLevel(0, level), the 1 s wait, the load, then `settle` frames.
    bool Load(int level, int settle = 20);

    // One finger: press at `at`, release at `release` one frame later.
    void Tap(sk::Vec2 at);
    void Tap(sk::Vec2 at, sk::Vec2 release);
    // One-finger drag from `from` in `steps` moves of `step` pixels.
    void Drag(sk::Vec2 from, sk::Vec2 step, int steps);

    [[nodiscard]] GameManager& gm() const;
    [[nodiscard]] Item* FindItem(int group, int index) const;
    [[nodiscard]] sk::Vec2 ItemScreen(int group, int index) const;
    [[nodiscard]] int EffectCount(const std::string& clip) const;
    [[nodiscard]] bool Logged(const std::string& part) const;
    [[nodiscard]] sk::Node* SceneNode(const std::string& path) const;
    // Posts to the event server whose path ends with `path` and whose body holds `text`.
    [[nodiscard]] int Posts(const std::string& path, const std::string& text = "") const;
    // Adds the event hub and the game-log sender to the main scene (their records are posts).
    void AddTelemetry();

    std::filesystem::path dir;
    std::filesystem::path content;
    sk::Engine engine;
    sk::MemoryPrefs prefs;
    sk::RecordingAudio audio;
    sk::RecordingHaptics haptics;
    sk::Settings settings;
    sk::ManualClock clock;
    std::unique_ptr<FakeHttp> http;
    sk::MemoryOutboxStore outboxStore;
    std::unique_ptr<sk::Outbox> outbox;
    std::unique_ptr<sk::AssetStore> store;
    std::unique_ptr<sk::AssetLoader> loader;
    std::vector<std::string> log;
    // Off for a test that builds a state the game never reaches (a dialog opened by hand).
    bool checkInvariants = true;
    std::string brokenInvariant;  // the first one, with what was seen
    int interstitials = 0;
    int banners = 0;
    std::vector<std::pair<std::function<void()>, std::function<void()>>> rewarded;
    FixtureAds ads{*this};

private:
    void Frame(const sk::InputFrame& input);
    Invariants invariants_;
    void WriteContent();
    void Boot(bool tutorialFinished, std::function<void(Game&)> beforeBoot, bool bundled);
    sk::Services saved_;
};

}  // namespace coretest

namespace coretest {
// For `beforeBoot`: preloads the built-in "Tutorial" resource as start-up does (after
// WriteGeneratedStandIns), so that a first start places the authored overlay. False when the
// preload failed.
bool PreloadTutorial(Game& g);
}  // namespace coretest

namespace coretest {
// For `beforeBoot`: stand-ins for what the build generates and the hand-made tree lacks: a
// plain mascot figure (Resources/Mascot.prefab) and a 4 x 4 PNG for every image the content's
// prefabs and scenes name in any member (lists of sprites included).
void WriteGeneratedStandIns(Game& g);
}  // namespace coretest
