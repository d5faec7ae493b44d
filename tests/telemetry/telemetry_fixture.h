/*
 * Puts a controlled set of services in place of the global ones for a single test and restores the
 * old ones afterwards. The base fixture swaps the service table, the clock and the string loader;
 * the scene layer adds an engine, and its Frame call delivers queued answers before components are
 * stepped. A test therefore runs frames, finds a request, queues an answer, runs frames again and
 * then reads requests, prefs, log lines or the record files.
 */
#pragma once
// A main scene with the telemetry managers over fake services: an in-memory store, fixed
// device facts, a manual clock, an HTTP fake that records requests and answers only when
// told, and the simulated SDKs writing their records under a temporary directory.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "i18n/localization.h"
#include "platform/core/clock.h"
#include "platform/engine/engine.h"
#include "platform/core/log.h"
#include "platform/registry/services.h"
#include "platform/scene/node.h"
#include "platform/services/fixed_device.h"
#include "platform/services/http.h"
#include "platform/services/memory_prefs.h"
#include "platform/services/outbox.h"
#include "platform/services/settings.h"
#include "platform/services/url_opener.h"
#include "platform/sim/simulation.h"

namespace telemetry_test {

using Json = nlohmann::ordered_json;

struct Request {
    std::string method, url;
    sk::HttpHeaders headers;
    std::string body;
    sk::HttpCallback callback;
    bool answered = false;

    // Throws on a body that is not JSON, which includes the empty body of a GET.
    [[nodiscard]] Json BodyJson() const { return Json::parse(body); }
};

class FakeHttp final : public sk::IHttp {
public:
    void Get(std::string url, sk::HttpHeaders headers, sk::HttpCallback cb) override {
        requests.push_back({"GET", std::move(url), std::move(headers), "", std::move(cb)});
    }
    void Post(std::string url, sk::HttpHeaders headers, std::string body, sk::HttpCallback cb) override {
        requests.push_back({"POST", std::move(url), std::move(headers), std::move(body), std::move(cb)});
    }
    void Pump() override {
        // The queue is moved out first because a callback may lead to another Answer; that one
        // then waits for the next Pump instead of growing the list being walked.
        auto ready = std::move(ready_);
        ready_.clear();
        for (auto& [cb, r] : ready)
            if (cb) cb(r);
    }
    void Shutdown(double) override {}

    // Queues the answer of request i for the next Pump.
    void Answer(size_t i, sk::HttpResponse r) {
        ASSERT_LT(i, requests.size());
        ASSERT_FALSE(requests[i].answered);
        requests[i].answered = true;
        // The callback is copied, so it survives requests being cleared, or reallocated when a
        // callback posts again.
        ready_.emplace_back(requests[i].callback, std::move(r));
    }
    void AnswerOk(size_t i, std::string body = "{}") {
        sk::HttpResponse r;
        r.status = 200;
        r.body = std::move(body);
        Answer(i, std::move(r));
    }
    void AnswerError(size_t i, std::string error = "no connection: refused") {
        sk::HttpResponse r;
        r.error = std::move(error);
        Answer(i, std::move(r));
    }
    // Requests whose URL ends with `suffix`.
    [[nodiscard]] std::vector<const Request*> To(const std::string& suffix) const {
        // The pointers lead into requests and are good only until the next request or clear().
        std::vector<const Request*> out;
        for (const auto& r : requests)
            if (r.url.size() >= suffix.size() && r.url.compare(r.url.size() - suffix.size(), suffix.size(), suffix) == 0)
                out.push_back(&r);
        return out;
    }
    // Gives the oldest unanswered match, or requests.size() when there is none, which Answer then
    // reports as a failed assertion.
    [[nodiscard]] size_t IndexOf(const std::string& method, const std::string& url) const {
        for (size_t i = 0; i < requests.size(); ++i)
            if (requests[i].method == method && requests[i].url == url && !requests[i].answered) return i;
        return requests.size();
    }

    std::vector<Request> requests;

private:
    std::vector<std::pair<sk::HttpCallback, sk::HttpResponse>> ready_;
};

class TempDir {
public:
    TempDir() {
        // The counter keeps names apart when two directories are made at the same clock reading in
        // one process.
        static int counter = 0;
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        path_ = std::filesystem::temp_directory_path() /
                ("sk_telemetry_test_" + std::to_string(stamp) + "_" + std::to_string(counter++));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        // The error_code overload reports a filesystem error instead of throwing, which matters
        // here because an exception leaving a destructor ends the program.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    [[nodiscard]] const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

class LogCapture {
public:
    LogCapture() {
        // The sink points at this object, so the destructor has to put the previous one back.
        // Levels other than Error land in infos.
        previous_ = sk::SetLogSink([this](sk::LogLevel level, std::string_view line) {
            (level == sk::LogLevel::Error ? errors : infos).emplace_back(line);
        });
    }
    ~LogCapture() { sk::SetLogSink(previous_); }
    [[nodiscard]] bool Contains(const std::string& part) const {
        for (const auto& l : infos)
            if (l.find(part) != std::string::npos) return true;
        for (const auto& l : errors)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
    std::vector<std::string> infos, errors;

private:
    sk::LogSink previous_;
};

inline std::vector<Json> ReadRecords(const std::filesystem::path& file) {
    std::vector<Json> out;
    // A file that does not exist fails to open and simply yields no records.
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) out.push_back(Json::parse(line));
    return out;
}

// Member names of a JSON object, in order.
inline std::vector<std::string> Keys(const Json& j) {
    std::vector<std::string> k;
    for (auto it = j.begin(); it != j.end(); ++it) k.push_back(it.key());
    return k;
}

// 10 November 2022, 09:05:00 local time, UTC+8.
inline constexpr int kOffsetMinutes = 480;
inline int64_t LocalToUnixMs(const sk::DateTime& local) {
    // sk::ToUnixMs reads the fields as UTC, so 480 minutes, or 28800000 ms, are taken off: 9:05
    // local is 1:05 UTC.
    return sk::ToUnixMs(local) - static_cast<int64_t>(kOffsetMinutes) * 60'000;
}

class ServicesFixture : public ::testing::Test {
protected:
    ServicesFixture() : saved_(sk::Svc()) {
        sk::SetClock(&clock);
        settings.eventServerUrl = "http://events.test/base";
        settings.logServerUrl = "http://logs.test/log";
        settings.geolocationUrl = "http://geo.test/json";
        device.model = "Pixel 7 Pro";
        device.appVersion = "1.2.3";
        device.deviceKind = "Handheld";
        sim = std::make_unique<sk::sim::Simulation>(sk::sim::SimSettings{}, dir.Path(), 3);
        sk::Svc().prefs = &prefs;
        sk::Svc().http = &http;
        sk::Svc().device = &device;
        sk::Svc().settings = &settings;
        sk::Svc().urlOpener = &opener;
        sk::Svc().sdk = sim.get();
        sk::Svc().outbox = &outbox;
        Localization::Reset();
        // Returns the same table for any language and reads it at call time. It captures this, so
        // the destructor must remove it.
        Localization::SetLoader([this](const std::string&) { return std::optional<std::string>(table); });
    }
    ~ServicesFixture() override {
        Localization::SetLoader({});
        Localization::Reset();
        sk::Svc() = saved_;
        sk::SetClock(nullptr);
    }

    [[nodiscard]] std::vector<Json> Analytics() const { return ReadRecords(dir.Path() / "records" / "analytics.jsonl"); }
    [[nodiscard]] std::vector<Json> Attribution() const {
        return ReadRecords(dir.Path() / "records" / "attribution.jsonl");
    }
    [[nodiscard]] std::vector<std::string> AnalyticsNames() const {
        std::vector<std::string> names;
        for (const auto& r : Analytics()) names.push_back(r["name"].get<std::string>());
        return names;
    }

    sk::Services saved_;
    // The string table of every language; change it before the first lookup, or Reset after.
    std::string table = R"({"map": {}})";
    LogCapture log;
    sk::ManualClock clock{LocalToUnixMs({2022, 11, 10, 9, 5, 0}), kOffsetMinutes};
    // Declared before sim, hence destroyed after it: the simulation is gone before its directory
    // is deleted.
    TempDir dir;
    sk::MemoryPrefs prefs;
    FakeHttp http;
    sk::MemoryOutboxStore outboxStore;
    // Takes outboxStore and http, which are therefore declared above it.
    sk::Outbox outbox{outboxStore, &http};
    sk::FixedDevice device;
    sk::Settings settings;
    sk::RecordingUrlOpener opener;
    std::unique_ptr<sk::sim::Simulation> sim;
};

// The engine and a main scene; Frame() runs the frame's fixed points in the app's order.
class SceneFixture : public ServicesFixture {
protected:
    // Destroyed before the base destructor's body runs, so components that go away with the scene
    // still find the services and the clock in place.
    sk::Engine engine;
    sk::Scene* scene = engine.scenes.CreateScene("GameScene");

    // Each call makes a new node under the root, so a second hub sits beside the first unless the
    // test destroys that one.
    template <class T>
    T* Add(const char* name) {
        return scene->root().CreateChild(name)->AddComponent<T>();
    }
    void Frame(float dt = 0.1f) {
        // Answers come first, so components are stepped after their callbacks ran; a request made
        // in Step gets its answer in the next frame at the earliest. The manual clock is not
        // advanced.
        http.Pump();
        sim->Pump(dt);
        outbox.Pump(dt);
        engine.Step(dt, {});
    }
    void Run(float seconds, float dt = 0.1f) {
        // Adding 0.5 rounds to the nearest count, so 0.6 / 0.1 gives 6 frames even if the float
        // quotient falls just short.
        const int n = static_cast<int>(seconds / dt + 0.5f);
        for (int i = 0; i < n; ++i) Frame(dt);
    }
};

}  // namespace telemetry_test
