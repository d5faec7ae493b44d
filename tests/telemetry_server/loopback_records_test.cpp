// The telemetry managers over the real libcurl client, posting to the real development
// server on a free loopback port; the records are read back through its /api/records and
// compared with what the game put on the wire: the same bytes, members in the order sent,
// and each member of the JSON type the record defines.
#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "dev_server.h"
#include "i18n/localization.h"
#include "platform/core/clock.h"
#include "platform/engine/engine.h"
#include "platform/curl/curl_http.h"
#include "platform/registry/services.h"
#include "platform/scene/node.h"
#include "platform/services/outbox.h"
#include "platform/services/fixed_device.h"
#include "platform/services/memory_prefs.h"
#include "platform/services/settings.h"
#include "platform/sim/simulation.h"
#include "telemetry/log_manager.h"
#include "telemetry/ls_event_manager.h"
#include "telemetry/level_facts.h"

namespace {

using Json = nlohmann::ordered_json;

// Passes every request to the real client and keeps what was sent.
class WireLog final : public sk::IHttp {
public:
    // The inner client is borrowed and must outlive this object. The fixture declares it first for
    // that reason.
    explicit WireLog(sk::IHttp& inner) : inner_(inner) {}
    struct Sent {
        std::string url, contentType, body;
    };
    // Passed on without being recorded, so the geolocation request does not count among the posts
    // the test waits for.
    void Get(std::string url, sk::HttpHeaders headers, sk::HttpCallback cb) override {
        inner_.Get(std::move(url), std::move(headers), std::move(cb));
    }
    void Post(std::string url, sk::HttpHeaders headers, std::string body, sk::HttpCallback cb) override {
        // Copied before the url and body are moved into the inner client below.
        Sent s{url, "", body};
        for (const auto& [k, v] : headers)
            if (k == "Content-Type") s.contentType = v;
        posts.push_back(std::move(s));
        // The wrapper counts the answer before handing it to the caller's callback. It captures
        // this object, which must therefore live until the last answer has come or the client is
        // shut down.
        inner_.Post(std::move(url), std::move(headers), std::move(body), [this, cb = std::move(cb)](const sk::HttpResponse& r) {
            ++answered;
            if (!r.Ok()) failures.push_back(r.error);
            if (cb) cb(r);
        });
    }
    void Pump() override { inner_.Pump(); }
    void Shutdown(double s) override { inner_.Shutdown(s); }

    std::vector<Sent> posts;
    std::vector<std::string> failures;
    // Failed requests count too, so answered equal to posts.size() means that no post is still in
    // flight.
    size_t answered = 0;

private:
    sk::IHttp& inner_;
};

// Int accepts JSON integers only: 1 passes, while 1.0 and "1" do not.
enum class T { Text, Int, Object };
using Shape = std::vector<std::pair<std::string, T>>;

// The order is part of the expectation, because ExpectShape compares the names as a sequence. Move
// an entry only when the record itself changes.
const Shape kFullHeader = {{"appPlatform", T::Text}, {"area", T::Text},        {"city", T::Text},
                           {"country", T::Text},     {"countryCode", T::Text}, {"deviceOs", T::Text},
                           {"deviceBrand", T::Text}, {"deviceModel", T::Text}, {"deviceNo", T::Text},
                           {"gameVersion", T::Text}, {"osVersion", T::Text},   {"resolution", T::Text}};

// The head is taken by value, so the shared header stays as it is and each record gets its own
// extended copy.
Shape With(Shape head, const Shape& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

const Shape kLogin = With(kFullHeader, {{"loginIp", T::Text}, {"loginTime", T::Text}, {"loginType", T::Int},
                                        {"upTime", T::Text}, {"gameLanguage", T::Text}});
const Shape kMenu = With(kFullHeader, {{"clickTime", T::Text}, {"eventValue", T::Text}, {"menuName", T::Text},
                                       {"menuSource", T::Text}, {"upTime", T::Text}});
// Written out in full because it carries only three members of the full header: platform, device
// number and game version.
const Shape kBout = {{"appPlatform", T::Text},   {"deviceNo", T::Text},      {"gameVersion", T::Text},
                     {"chapterName", T::Text},   {"findObject", T::Text},    {"gameStarttime", T::Text},
                     {"gameEndtime", T::Text},   {"healthPoint", T::Int},    {"isFirst", T::Int},
                     {"levelNumber", T::Int},    {"overType", T::Int},       {"upTime", T::Text},
                     {"pictureName", T::Text},   {"resurgenceCount", T::Int}, {"useAdCount", T::Int}};
// The three nested objects are checked here only for being objects; the test compares their
// members with shapes of their own.
const Shape kLogEnvelope = {{"EnvFlag", T::Int},  {"GameVersion", T::Text}, {"DataVersion", T::Text},
                            {"MyUser", T::Object}, {"MyDevice", T::Object}, {"Remark", T::Text},
                            {"MyGameEvent", T::Object}};

bool HasType(const Json& v, T t) {
    switch (t) {
        case T::Text: return v.is_string();
        case T::Int: return v.is_number_integer();
        case T::Object: return v.is_object();
    }
    return false;
}

// The ordered JSON type keeps members as they were parsed, so comparing the two name lists catches
// a missing, an extra and a moved member alike.
void ExpectShape(const Json& j, const Shape& shape) {
    ASSERT_TRUE(j.is_object()) << j.dump();
    std::vector<std::string> keys, want;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    for (const auto& [name, type] : shape) want.push_back(name);
    EXPECT_EQ(keys, want);
    for (const auto& [name, type] : shape)
        if (j.contains(name)) {
            // Reached only for names that are present: indexing a const object with an unknown key
            // is not allowed, and the list comparison has already reported the gap.
            EXPECT_TRUE(HasType(j[name], type)) << name << " = " << j[name].dump();
        }
}

// Runs the server on a thread of its own and the game side on the test's thread, joined only by
// HTTP. SetUp points the global services at the members below and TearDown puts the old ones back,
// so tests must not keep using the services after it.
class LoopbackTest : public testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("sk_loopback_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        std::filesystem::create_directories(dir / "content");
        sk::devserver::Options o;
        // Port 0 lets the system choose a free port, so parallel runs do not collide. The number
        // is read back just after the thread starts, so it has to be known from construction on,
        // not from Run().
        o.port = 0;
        o.db = (dir / "records.sqlite3").string();
        o.contentDir = dir / "content";
        o.quiet = true;
        server = std::make_unique<sk::devserver::DevServer>(o);
        serverThread = std::thread([this] { server->Run(); });
        base = "http://127.0.0.1:" + std::to_string(server->Port());

        // All three addresses lead to the same local server, so the geolocation answer comes from
        // it too and the login record carries 127.0.0.1.
        settings.eventServerUrl = base + "/event";
        settings.logServerUrl = base + "/log";
        settings.geolocationUrl = base + "/geo";
        device.brand = "Acme";
        device.model = "Pixel 7 Pro";
        device.appVersion = "1.2.3";
        device.deviceKind = "Handheld";
        sim = std::make_unique<sk::sim::Simulation>(sk::sim::SimSettings{}, dir, 3);
        // The whole set of services is copied before any entry is replaced, so TearDown can
        // restore it in one assignment.
        saved = sk::Svc();
        sk::Svc().prefs = &prefs;
        sk::Svc().http = &wire;
        sk::Svc().device = &device;
        sk::Svc().settings = &settings;
        sk::Svc().sdk = sim.get();
        sk::Svc().outbox = &outbox;
        sk::SetClock(&clock);
        Localization::Reset();
        Localization::SetLoader([](const std::string&) { return std::optional<std::string>(R"({"map": {"Id:key": "en"}})"); });
        // The level and group here differ from the 12 and 3 the test passes to LogBout, so a bout
        // record built from the wrong source would show.
        facts.currentLevel = 3;
        facts.currentGroup = 2;
        facts.HP = 4;
        facts.levelStartTime = "2022-11-10 9:0:0";
        facts.picktureName = "level_cleanup_12";
        // Only entries marked true are reported as found: 1 and 3 are, 2 is not, which gives "1,3"
        // in the bout record.
        facts.items = {{3, 1, true}, {3, 2, false}, {3, 3, true}};
        level = std::make_unique<FixedLevelFacts>(facts);
    }
    // The order matters. The scene goes first with one frame to take effect, then the client shuts
    // down while the server still answers, and only then does the server stop. Its thread must be
    // joined before it is destroyed, and the services are restored once nothing uses the members
    // any more.
    void TearDown() override {
        engine.scenes.UnloadScene("GameScene");
        engine.Step(0.1f, {});
        curl.Shutdown(2);
        server->Stop();
        serverThread.join();
        server.reset();
        Localization::SetLoader({});
        Localization::Reset();
        level.reset();
        sk::Svc() = saved;
        sk::SetClock(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // Frames of 0.1 s of game time, with real time passing for the transfers; false when
    // `done` still fails after 10 s of wall time.
    bool RunUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            // Answers are delivered first, so the simulation, the outbox and the scene can react
            // to them in the same frame.
            wire.Pump();
            sim->Pump(0.1f);
            outbox.Pump(0.1f);
            engine.Step(0.1f, {});
            if (done()) return true;
            // About 5 ms of real time pass per 0.1 s of game time, so game timers run far faster
            // than the transfers they wait for.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // One last look, for a condition that came true during the final sleep.
        return done();
    }

    // Uses a client of its own instead of the wire, so reading the records does not add to what
    // the wire has logged. A failed request gives an empty array, which makes a waiting caller
    // simply try again.
    Json Records() {
        httplib::Client client("127.0.0.1", server->Port());
        auto res = client.Get("/api/records?limit=1000");
        if (!res || res->status != 200) return Json::array();
        return Json::parse(res->body)["records"];
    }

    std::filesystem::path dir;
    std::unique_ptr<sk::devserver::DevServer> server;
    std::thread serverThread;
    std::string base;
    // Declared before the wire, and the wire before the outbox, because each is used by the next
    // and destruction runs the other way round.
    sk::CurlHttp curl;
    WireLog wire{curl};
    sk::MemoryOutboxStore outboxStore;
    sk::Outbox outbox{outboxStore, &wire};
    sk::Settings settings;
    sk::FixedDevice device;
    sk::MemoryPrefs prefs;
    // 1:05 UTC plus 480 minutes is 9:05 local time, written without padding as "2022-11-10 9:5:0".
    // RunUntil does not advance this clock, so the click time can be compared exactly.
    sk::ManualClock clock{sk::ToUnixMs({2022, 11, 10, 1, 5, 0}), 480};
    std::unique_ptr<sk::sim::Simulation> sim;
    LevelFacts facts;
    std::unique_ptr<FixedLevelFacts> level;  // the level the records describe
    sk::Services saved;
    sk::Engine engine;
};

TEST_F(LoopbackTest, RecordsArriveAsSentWithTheirMembersInOrderAndOfTheirTypes) {
    sk::Scene* scene = engine.scenes.CreateScene("GameScene");
    sk::Node* n = scene->root().CreateChild("Telemetry");
    LSEventManager* hub = n->AddComponent<LSEventManager>();
    n->AddComponent<LogManager>();  // its first heartbeat goes out when it starts

    // The login record follows the geolocation answer, 0.5 s after start.
    ASSERT_TRUE(RunUntil([&] { return wire.posts.size() >= 2; })) << "posts: " << wire.posts.size();
    hub->LogMenuEvent("游戏中", "3-2物品找到");
    hub->LogBout(12, 3, true);
    // The cheap comparison comes first, so the server is queried only when no post is in flight.
    // Four records are due: login, heartbeat, menu and bout.
    ASSERT_TRUE(RunUntil([&] { return wire.answered == wire.posts.size() && Records().size() >= 4; }));
    EXPECT_TRUE(wire.failures.empty()) << wire.failures.front();

    const Json records = Records();
    // One record per post, so nothing was dropped or stored twice.
    ASSERT_EQ(records.size(), wire.posts.size());
    std::map<std::string, int> kinds;
    for (size_t i = 0; i < records.size(); ++i) {
        const Json& r = records[i];
        const std::string kind = r["kind"];
        SCOPED_TRACE(kind);
        ++kinds[kind];
        // The server stores in arrival order; the log posts one at a time, the hub at once,
        // so match each record to what was sent by its body.
        const WireLog::Sent* sent = nullptr;
        for (const auto& s : wire.posts)
            if (s.body == r["body"].get<std::string>()) sent = &s;
        ASSERT_NE(sent, nullptr) << r["body"];
        EXPECT_EQ(base + r["path"].get<std::string>(), sent->url);
        EXPECT_EQ(r["contentType"], sent->contentType);
        EXPECT_TRUE(r["isJson"].get<bool>());
        const Json& j = r["json"];
        // Member order as the game wrote it, read independently of the server's parse.
        const Json wireJson = Json::parse(sent->body);
        // Equality of ordered objects includes the order of their members, so this also fails if
        // the server rearranged them.
        EXPECT_EQ(j, wireJson);
        if (kind == "login") {
            ExpectShape(j, kLogin);
            EXPECT_EQ(j["loginIp"], "127.0.0.1");
            EXPECT_EQ(j["loginType"], 1);
            EXPECT_EQ(j["appPlatform"], "OSX");
            // The events and the log send different content types; both are compared exactly as
            // sent.
            EXPECT_EQ(r["contentType"], "application/json;utf-8");
        } else if (kind == "menu") {
            ExpectShape(j, kMenu);
            EXPECT_EQ(r["event"], "3-2物品找到");
            EXPECT_EQ(j["menuSource"], "游戏中");
            EXPECT_EQ(j["eventValue"], "3-2");
            EXPECT_EQ(j["clickTime"], "2022-11-10 9:5:0");
        } else if (kind == "bout") {
            ExpectShape(j, kBout);
            EXPECT_EQ(j["chapterName"], "12-3");
            EXPECT_EQ(j["findObject"], "1,3");
            EXPECT_EQ(j["healthPoint"], 4);
            // Comes from the call's 12, not from the current level 3 in the facts; the health
            // above does come from the facts.
            EXPECT_EQ(j["levelNumber"], 12);
            EXPECT_EQ(j["overType"], 1);
        } else if (kind == "log") {
            ExpectShape(j, kLogEnvelope);
            EXPECT_EQ(r["event"], "Heartbeat");
            EXPECT_EQ(r["contentType"], "application/json");
            EXPECT_EQ(j["EnvFlag"], 1);
            EXPECT_EQ(j["DataVersion"], "1.0.0");
            const Json& ev = j["MyGameEvent"];
            ExpectShape(ev, {{"MyEventType", T::Text}, {"ComponentPage", T::Text}, {"ArgDict", T::Object}});
            // A heartbeat has no arguments, yet the member must be there as an empty object.
            EXPECT_TRUE(ev["ArgDict"].empty());
            ExpectShape(j["MyUser"], {{"UserId", T::Text}});
            ExpectShape(j["MyDevice"], {{"TheType", T::Text}, {"UniId", T::Text}});
            EXPECT_EQ(j["MyDevice"]["TheType"], "Handheld");
        } else {
            ADD_FAILURE() << "unexpected record kind " << kind << " at " << r["path"];
        }
    }
    // Exact counts, so the run has to end before a second heartbeat is due.
    EXPECT_EQ(kinds, (std::map<std::string, int>{{"bout", 1}, {"log", 1}, {"login", 1}, {"menu", 1}}));
}

}  // namespace
