#include "game_fixture/fixture.h"
#ifdef SK_FIXTURE_IN_GTEST
#include <gtest/gtest.h>
#endif

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "core/game_manager.h"
#include "core/item.h"
#include "ads/advertising.h"
#include "core/register_core.h"
#include "shell/register_game.h"
#include "data/config_manager.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/scene/texture.h"
#include "telemetry/log_manager.h"
#include "telemetry/ls_event_manager.h"

using json = nlohmann::json;

namespace coretest {
namespace {

// Makes the missing parent folders first, since a stream does not create them. A file already at
// the path is replaced, so of two writes to one path the later wins.
void WriteFile(const std::filesystem::path& p, const std::string& bytes) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

json Rect(float x, float y, float w, float h) { return {{"pos", {x, y}}, {"size", {w, h}}}; }

// The explicit json::array keeps the single component in a list: bare braces around one value can
// be read either as a one-element array or as the value itself.
json ImageNode(const std::string& name, const std::string& sprite, const json& rect) {
    return {{"name", name}, {"rect", rect}, {"components", json::array({{{"type", "Image"}, {"sprite", sprite}}})}};
}

// Walks objects and arrays to any depth and takes string values under the key "sprite" alone; the
// set drops repeats, so each image is written once.
void CollectSprites(const json& j, std::set<std::string>& out) {
    if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (it.key() == "sprite" && it->is_string()) out.insert(it->get<std::string>());
            CollectSprites(*it, out);
        }
    } else if (j.is_array()) {
        for (const json& e : j) CollectSprites(e, out);
    }
}

// Numbers the levels from 1: Catalogue(2) lists psb 1 and psb 2. Each number needs a level written
// by WriteLevel under the same psb.
std::string Catalogue(int levels) {
    json list = json::array();
    for (int i = 1; i <= levels; ++i) list.push_back({{"psb", i}});
    json root = {{"name", "ConfigNew"},
                 {"components", json::array({{{"type", "ConfigNew"},
                                              {"configTypes", json::array({{{"themeName", "CleanUp"},
                                                                            {"levelConfigs", list}}})}}})}};
    return json({{"format", 1}, {"root", root}}).dump();
}

// The simulated length of each frame, whatever time it really takes: ten frames advance the game
// by 1.0. The engine and the invariant check both get this value and must agree on it.
constexpr float kFrame = 0.1f;

}  // namespace

// Lays out three groups in rows and their three items in columns, centred on zero. With a spacing
// of 250 the items of a row stand at x -250, 0 and 250, and the rows at y -300, 0 and 300. Only
// item 1 of group 1 gets the companion nodes.
LevelSpec GridLevel(int psb, float width, float spacing) {
    LevelSpec s;
    s.psb = psb;
    s.width = width;
    for (int g = 1; g <= 3; ++g)
        for (int i = 1; i <= 3; ++i)
            s.items.push_back({g, i, static_cast<float>(i - 2) * spacing, static_cast<float>(g - 2) * 300, 100, 100,
                               g == 1 && i == 1});
    return s;
}

// Writes the background picture, one shared item sheet and the prefab that refers to both. Node
// names carry psb, group and index, as in cleanup_6_2_1_prop for item 1 of group 2 in level 6.
void WriteLevel(const std::filesystem::path& root, const LevelSpec& level) {
    const std::string psb = std::to_string(level.psb);
    const std::string folder = "Assets/Prefabs/Levels/CleanUp/level_cleanup_" + psb;
    WriteFile(root / folder / level.pictureName,
              level.pictureBytes.empty() ? EncodePng(level.picturePixels[0], level.picturePixels[1], 0x7fb0e0ff) : level.pictureBytes);
    WriteFile(root / folder / "items.png", EncodePng(level.itemPixels[0], level.itemPixels[1], 0xe07030ff));
    json children = json::array();
    int k = 0;
    for (const ItemSpec& it : level.items) {
        const std::string name = "cleanup_" + psb + "_" + std::to_string(it.group) + "_" + std::to_string(it.index);
        // Gives each item's _ui image its own 4 by 4 cell of the sheet, read row by row; cell 0,0
        // is left to the other item images. On a sheet 64 wide, k = 0 gives 4,0 and k = 15 wraps
        // to 0,4. The width must not be zero, and should be a multiple of 4 for the cells to line
        // up.
        const std::string region = "#" + std::to_string(4 * (k + 1) % level.itemPixels[0]) + "," +
                                   std::to_string(4 * ((4 * (k + 1)) / level.itemPixels[0])) + ",4,4";
        if (it.companions)
            children.push_back(ImageNode(name + "_prop_sd", folder + "/items.png#0,0,4,4", Rect(it.x + 6, it.y - 6, it.w, it.h)));
        children.push_back(ImageNode(name + "_prop", folder + "/items.png#0,0,4,4", Rect(it.x, it.y, it.w, it.h)));
        if (it.companions)
            children.push_back(ImageNode(name + "_prop_mask", folder + "/items.png#0,0,4,4", Rect(it.x, it.y, 30, 30)));
        children.push_back(ImageNode(name + "_ui", folder + "/items.png" + region, Rect(0, 0, 64, 64)));
        ++k;
    }
    json bg = ImageNode("level_cleanup_" + psb + "_bg", folder + "/" + level.pictureName, Rect(0, 0, level.width, level.height));
    bg["children"] = children;
    json doc = {{"format", 1}, {"root", {{"name", "level_cleanup_" + psb}, {"children", json::array({bg})}}}};
    // The component is left out entirely when no kind is set, so an ordinary level's root carries
    // no components key.
    if (!level.sceneKind.empty())
        doc["root"]["components"] = json::array({{{"type", "LevelScene"}, {"kind", level.sceneKind}}});
    WriteFile(root / (folder + ".prefab"), doc.dump());
}

// Reads the file at once but queues the answer for the next Pump, so a callback never runs inside
// the request. Each address is recorded before the outcome is known, failed ones included. An
// entry in failures wins over an existing file and sets only the error text; a file that can't be
// opened gives a 404.
void FakeHttp::Get(std::string url, sk::HttpHeaders, sk::HttpCallback cb) {
    const std::string prefix = "http://content.test/";
    std::string address = url.rfind(prefix, 0) == 0 ? url.substr(prefix.size()) : url;
    requested.push_back(address);
    sk::HttpResponse r;
    if (auto f = failures.find(address); f != failures.end()) {
        r.error = f->second;
    } else {
        std::ifstream in(root_ / address, std::ios::binary);
        if (!in) {
            r.status = 404;
            r.error = "HTTP/1.1 404 Not Found";
        } else {
            std::ostringstream ss;
            ss << in.rdbuf();
            r.status = 200;
            r.body = ss.str();
        }
    }
    done_.emplace_back(std::move(cb), std::move(r));
}

// Accepts every post with an empty 200 answer, delivered by the next Pump; the failures map has no
// effect here. The recorded url and body are what Posts searches.
void FakeHttp::Post(std::string url, sk::HttpHeaders, std::string body, sk::HttpCallback cb) {
    posts.emplace_back(std::move(url), std::move(body));
    sk::HttpResponse r;
    r.status = 200;
    done_.emplace_back(std::move(cb), std::move(r));
}

void FakeHttp::Pump() {
    // The queue is emptied before the callbacks run, because a callback may send a new request.
    // That request then waits for the next Pump instead of growing the list while it is being
    // walked.
    auto batch = std::move(done_);
    done_.clear();
    for (auto& [cb, r] : batch) cb(r);
}

Game::Game(bool tutorialFinished, std::function<void(Game&)> beforeBoot, std::filesystem::path bundled)
    : saved_(sk::Svc()) {
    // Sprites are cached per process by name; another test's images of the same names
    // must not stand in for this content's.
    sk::SpriteCache::Get().Clear();
    static std::atomic<int> n{0};
    // The process id keeps parallel test processes apart and the counter keeps Games of one
    // process apart. Clearing the folder removes what an earlier process with the same id may have
    // left.
    dir = std::filesystem::temp_directory_path() / ("sk_core_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
    std::filesystem::remove_all(dir);
    // A given tree is used where it lies, outside dir, so the destructor's clean-up does not
    // delete it.
    content = bundled.empty() ? dir / "server" : bundled;
    if (bundled.empty()) WriteContent();
    Boot(tutorialFinished, std::move(beforeBoot), !bundled.empty());
}

void Game::WriteContent() {
    for (int psb = 1; psb <= 4; ++psb) WriteLevel(content, GridLevel(psb));
    WriteLevel(content, GridLevel(5, 1000, 250));
    // Level 6 stacks three items on one spot: item 1 of group 2, then items 2 and 1 of group 1,
    // all at 0,0. Their order in the list is the order of their nodes in the prefab.
    LevelSpec overlap;
    overlap.psb = 6;
    overlap.items = {{2, 1, 0, 0}, {1, 2, 0, 0}, {1, 1, 0, 0}, {2, 2, 300, 300}, {2, 3, -300, 300},
                     {3, 1, 300, -300}, {3, 2, 0, -300}, {3, 3, -300, -300}};
    WriteLevel(content, overlap);
    // The same six levels go to both catalogue paths, so the level list does not depend on which
    // one the game reads.
    WriteFile(content / "Assets/Resources_moved/ConfigNew_remote.prefab", Catalogue(6));
    WriteFile(content / "Resources/ConfigNew_builtin.prefab", Catalogue(6));
    WriteFile(content / "Resources/ItemTargetCircle.prefab",
              R"({"format":1,"root":{"name":"ItemTargetCircle","tag":"circle","rect":{"size":[240,240]}}})");
    WriteFile(content / "Resources/Prefabs/DialogRate.prefab", R"({"format":1,"root":{"name":"DialogRate"}})");
    std::set<std::string> sprites;
    for (const char* scene : {"LoadScene", "GameScene"}) {
        std::ifstream in(std::filesystem::path(SK_SOURCE_DIR) / "content/scenes" / (std::string(scene) + ".scene"));
        std::ostringstream ss;
        ss << in.rdbuf();
        WriteFile(content / "Scenes" / (std::string(scene) + ".scene"), ss.str());
        // Throws when the scene is missing from the source tree, since the empty text read then is
        // not valid JSON.
        CollectSprites(json::parse(ss.str()), sprites);
    }
    // The screens the scenes place by reference.
    std::filesystem::path resources = std::filesystem::path(SK_SOURCE_DIR) / "content/resources";
    for (auto& e : std::filesystem::recursive_directory_iterator(resources)) {
        if (!e.is_regular_file() || e.path().extension() != ".prefab") continue;
        std::ifstream in(e.path());
        std::ostringstream ss;
        ss << in.rdbuf();
        // Keeps the path below the resources folder. This runs after the small prefabs above are
        // written, so a source file of the same relative path replaces them.
        WriteFile(content / "Resources" / std::filesystem::relative(e.path(), resources), ss.str());
        CollectSprites(json::parse(ss.str()), sprites);
    }
    for (const std::string& s : sprites) WriteFile(content / s, EncodePng(4, 4, 0xffffffff));
}

void Game::Boot(bool tutorialFinished, std::function<void(Game&)> beforeBoot, bool bundled) {

    sk::SetLogSink([this](sk::LogLevel, std::string_view line) { log.emplace_back(line); });
    sk::SetClock(&clock);
    sk::Rand().Seed(7);
    // Registration belongs to the process, not to one Game, so it is done by the first Game only.
    static bool registered = false;
    if (!registered) {
        RegisterGameComponents();
        registered = true;
    }
    if (!bundled) settings.contentUrl = "http://content.test";
    http = std::make_unique<FakeHttp>(content);
    // With written content the bundle path is a folder apart from the tree that FakeHttp serves,
    // and files come through the content address. With a given tree the bundle is that tree
    // itself.
    sk::AssetStoreOptions storeOptions{bundled ? content : dir / "bundle", dir / "data", settings.contentUrl};
    storeOptions.inThread = true;
    store = std::make_unique<sk::AssetStore>(storeOptions, http.get());
    loader = std::make_unique<sk::AssetLoader>(*store);
    sk::Services& svc = sk::Svc();
    // Starts from blank services so that no pointer of an earlier owner stays in a field that is
    // not set below. The former values are in saved_ and return in the destructor.
    svc = sk::Services{};
    svc.prefs = &prefs;
    svc.audio = &audio;
    svc.haptics = &haptics;
    svc.assets = loader.get();
    svc.settings = &settings;
    svc.http = http.get();
    outbox = std::make_unique<sk::Outbox>(outboxStore, http.get());
    svc.outbox = outbox.get();
    Advertising::StandIn(&ads);
    if (tutorialFinished) prefs.SetInt("tutorialFinished", 1);
    engine.SetScreenSize({1080, 1920});
    engine.scenes.SetSource([this](const std::string& name, sk::SceneManager::LoadDone done) {
        loader->LoadSceneTree(name, std::move(done));
    });
    // The order lets an answer delivered by the network be picked up by the store and then the
    // loader within the same frame. The hook runs only with engine frames; PumpUntil does its own
    // pumping.
    engine.AddFrameHook([this](float dt) {
        http->Pump();
        store->Pump();
        loader->Pump();
        outbox->Pump(dt);
    });
    // Runs with the services in place but before any scene loads, the moment to set preferences or
    // failures that the boot itself should meet. There is no main scene yet, so gm() is not to be
    // used in it.
    if (beforeBoot) beforeBoot(*this);
    bool booted = false;
    engine.scenes.LoadScene("LoadScene", sk::LoadSceneMode::Single, [&](sk::Scene* s, const std::string&) { booted = s != nullptr; });
    if (!PumpUntil([&] { return booted; })) throw std::runtime_error("the boot scene did not load");
    Step();  // ConfigManager starts: the catalogue, then the main scene
    if (!PumpUntil([&] { return GameManager::Instance() != nullptr; })) {
        // The destructor does not run after a throw here: the log goes with the exception.
        std::string why = "the main scene did not load; the game's last log lines:";
        for (size_t i = log.size() > 30 ? log.size() - 30 : 0; i < log.size(); ++i) why += "\n" + log[i];
        throw std::runtime_error(why);
    }
    Step();
}

Game::~Game() {
#ifdef SK_FIXTURE_IN_GTEST
    // A failed test shows what the game logged, the first clue to a fault seen once in a while.
    if (::testing::Test::HasFailure()) {
        // Shows at most the last 80 lines: with 200 logged, printing starts at index 120.
        const size_t from = log.size() > 80 ? log.size() - 80 : 0;
        std::fprintf(stderr, "--- the game's last %zu log lines ---\n", log.size() - from);
        for (size_t i = from; i < log.size(); ++i) std::fprintf(stderr, "%s\n", log[i].c_str());
    }
#endif
    Advertising::StandIn(nullptr);
    // The scenes go, and one more frame runs, while the services still stand, as components may
    // use them on their way out. The loader is released before the store because it was built on a
    // reference to it.
    engine.scenes.UnloadScene("GameScene");
    engine.scenes.UnloadScene("LoadScene");
    engine.Step(kFrame, {});
    loader.reset();
    store.reset();
    // Clock, log sink and services are process-wide and point into this object, so they must be
    // reset before its members die.
    sk::Svc() = saved_;
    sk::SetClock(nullptr);
    sk::SetLogSink({});
    std::error_code ec;
    // The error code form is used because an exception must not leave a destructor.
    std::filesystem::remove_all(dir, ec);
}

// Begin runs before the frame and Check after it, so the checker can compare both sides. The first
// broken invariant is kept and ends further checks, so one fault is reported once and not again on
// every later frame.
void Game::Frame(const sk::InputFrame& input) {
    if (checkInvariants) invariants_.Begin();
    engine.Step(kFrame, input);
    if (!checkInvariants || !brokenInvariant.empty()) return;
    brokenInvariant = invariants_.Check(kFrame);
#ifdef SK_FIXTURE_IN_GTEST
    if (!brokenInvariant.empty()) ADD_FAILURE() << "invariant: " << brokenInvariant;
#endif
}

void Game::Step(int frames) {
    for (int i = 0; i < frames; ++i) Frame({});
}

void Game::StepInput(std::vector<sk::Touch> touches) {
    sk::InputFrame f;
    f.touches = std::move(touches);
    Frame(f);
}

// Runs no engine frames, so waiting here does not advance game time. The last look at the
// condition counts the work of the final round; false means the bound was reached.
bool Game::PumpUntil(const std::function<bool()>& pred) {
    // Nothing here runs on another thread: the fake network answers in its next Pump and the
    // store reads and decodes in its own, so each round takes a chain of loads one step on.
    // The bound only ends a load that never completes.
    for (int round = 0; round < 1000; ++round) {
        if (pred()) return true;
        http->Pump();
        store->Pump();
    }
    return pred();
}

// Ten frames let the load get under way, since the wait that follows pumps files without running
// frames. The settle frames run even if loading did not finish, so the result has to be checked.
bool Game::Load(int level, int settle) {
    gm().LoadLevel(0, level);
    Step(10);
    bool ok = PumpUntil([this] { return !gm().isLoading; });
    Step(settle);
    return ok;
}

void Game::Tap(sk::Vec2 at) { Tap(at, at); }

// Takes exactly two frames, press and release. A release point away from the press makes it a
// quick slide, with the whole distance in the last touch's delta.
void Game::Tap(sk::Vec2 at, sk::Vec2 release) {
    StepInput({{0, at, at, {0, 0}, sk::TouchPhase::Began}});
    StepInput({{0, release, release, release - at, sk::TouchPhase::Ended}});
}

// Moves one step per frame and releases where it stopped, with no delta. From 100,100 with step
// 0,50 and three steps, the moves are at y 150, 200 and 250 and the release is at 250.
void Game::Drag(sk::Vec2 from, sk::Vec2 step, int steps) {
    StepInput({{0, from, from, {0, 0}, sk::TouchPhase::Began}});
    sk::Vec2 p = from;
    for (int i = 0; i < steps; ++i) {
        p += step;
        StepInput({{0, p, p, step, sk::TouchPhase::Moved}});
    }
    StepInput({{0, p, p, {0, 0}, sk::TouchPhase::Ended}});
    Step();
}

// Good once the constructor has returned, because Boot throws unless an instance exists.
GameManager& Game::gm() const { return *GameManager::Instance(); }

Item* Game::FindItem(int group, int index) const {
    // A reference in the list can be empty, so it is tested before its group and index are
    // compared.
    for (const auto& ref : gm().items)
        if (Item* it = ref.get(); it && it->group == group && it->indexInGroup == index) return it;
    return nullptr;
}

// Uses the node's position directly as a touch point. A missing item gives -1,-1, which lies off
// the screen, so find the item first if its absence matters.
sk::Vec2 Game::ItemScreen(int group, int index) const {
    Item* it = FindItem(group, index);
    return it ? it->node()->position().xy() : sk::Vec2{-1, -1};
}

// Matches the full path: "click" counts only "Audio/click.wav".
int Game::EffectCount(const std::string& clip) const {
    int c = 0;
    for (const auto& e : audio.effects)
        if (e.clip == "Audio/" + clip + ".wav") ++c;
    return c;
}

bool Game::Logged(const std::string& part) const {
    for (const auto& l : log)
        if (l.find(part) != std::string::npos) return true;
    return false;
}

sk::Node* Game::SceneNode(const std::string& path) const {
    sk::Scene* s = engine.scenes.GetScene("GameScene");
    return s ? s->Find(path) : nullptr;
}

}  // namespace coretest

namespace coretest {

// Counts posts whose url ends in path and whose body contains text; an empty text matches any
// body. The length test comes first because a path longer than the url would make the start
// position wrap round and compare throw.
int Game::Posts(const std::string& path, const std::string& text) const {
    int n = 0;
    for (const auto& [url, body] : http->posts)
        if (url.size() >= path.size() && url.compare(url.size() - path.size(), path.size(), path) == 0 &&
            body.find(text) != std::string::npos)
            ++n;
    return n;
}

// Needs the GameScene loaded. These components are not part of the booted scene by default, so
// only tests that ask for them get them.
void Game::AddTelemetry() {
    sk::Scene* s = engine.scenes.GetScene("GameScene");
    sk::Node* n = s->root().CreateChild("Telemetry");
    n->AddComponent<LSEventManager>();
    n->AddComponent<LogManager>();
}

}  // namespace coretest

namespace coretest {

// The images are written first, so that prefabs naming them can load. Both flags are needed: done
// ends the wait, while ok tells a finished preload from a failed one.
bool PreloadTutorial(Game& g) {
    WriteGeneratedStandIns(g);
    bool done = false, ok = false;
    g.loader->PreloadResources({"Tutorial"}, [&](bool r) {
        ok = r;
        done = true;
    });
    return g.PumpUntil([&] { return done; }) && ok;
}

}  // namespace coretest

namespace coretest {
namespace {
// Takes any string value ending in .png, whatever its key, but not the keys themselves. A name
// with a region, such as items.png#0,0,4,4, does not end that way and is passed over.
void CollectImageNames(const json& j, std::set<std::string>& out) {
    if (j.is_string()) {
        const std::string& s = j.get_ref<const std::string&>();
        if (s.size() > 4 && s.compare(s.size() - 4, 4, ".png") == 0) out.insert(s);
    } else if (j.is_structured()) {
        for (const json& e : j) CollectImageNames(e, out);
    }
}
}  // namespace

// Fills gaps only: existing files stay as they are. It writes into g.content, which is the
// caller's own tree when the Game was given one.
void WriteGeneratedStandIns(Game& g) {
    const std::filesystem::path mascot = g.content / "Resources/Mascot.prefab";
    if (!std::filesystem::exists(mascot))
        WriteFile(mascot, R"({"format":1,"root":{"name":"Mascot","rect":{"size":[400,420]}}})");
    // Names are gathered over the whole walk and the images written afterwards, so no file is
    // added to a directory while it is being listed. Text that does not parse is skipped rather
    // than thrown on.
    std::set<std::string> names;
    for (auto& e : std::filesystem::recursive_directory_iterator(g.content)) {
        const auto ext = e.path().extension();
        if (!e.is_regular_file() || (ext != ".prefab" && ext != ".scene")) continue;
        std::ifstream in(e.path());
        json j = json::parse(in, nullptr, false);
        if (!j.is_discarded()) CollectImageNames(j, names);
    }
    for (const std::string& n : names)
        if (!std::filesystem::exists(g.content / n)) WriteFile(g.content / n, EncodePng(4, 4, 0xffffffff));
}

}  // namespace coretest

namespace coretest {

// A test's handler takes over completely: it must call done itself, and the interstitial is then
// not counted. Without one the ad counts as shown and closed at once.
void FixtureAds::ShowInterstitial(std::function<void()> done) {
    if (onInterstitial) {
        onInterstitial(std::move(done));
        return;
    }
    ++game.interstitials;
    if (done) done();
}

// Only stores the callbacks, close first and reward second. The ad stays open until the test calls
// them, so it can choose their order or leave out the reward.
void FixtureAds::ShowRewarded(std::function<void()> onClose, std::function<void()> onReward) {
    game.rewarded.emplace_back(std::move(onClose), std::move(onReward));
}

void FixtureAds::ShowBanner() { ++game.banners; }

}  // namespace coretest
