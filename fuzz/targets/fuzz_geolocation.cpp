// The geolocation reply as the event hub receives it: the hub of a bare main scene asks for
// its location and the HTTP service answers at once, 200 OK, with the input as the body.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/engine/engine.h"
#include "platform/core/log.h"
#include "platform/registry/services.h"
#include "platform/scene/node.h"
#include "platform/services/fixed_device.h"
#include "platform/services/http.h"
#include "platform/services/memory_prefs.h"
#include "platform/services/settings.h"
#include "telemetry/ls_event_manager.h"

namespace {

class ReplyingHttp final : public sk::IHttp {
public:
    // Set before each request; Get() copies it into the response.
    std::string body;
    size_t gets = 0;
    // The callback runs inside Get(), so the reply has been handed over by the time Get() returns,
    // with no Pump() needed.
    void Get(std::string, sk::HttpHeaders, sk::HttpCallback cb) override {
        ++gets;
        sk::HttpResponse r;
        r.status = 200;
        r.body = body;
        if (cb) cb(r);
    }
    // Drops the request without calling back, so a sender never sees a post complete.
    void Post(std::string, sk::HttpHeaders, std::string, sk::HttpCallback) override {}
    void Pump() override {}
    void Shutdown(double) override {}
};

sk::MemoryPrefs* g_prefs;
ReplyingHttp* g_http;
LSEventManager* g_hub;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    sk::SetLogSink([](sk::LogLevel, std::string_view) {});
    // Static, because the service registry and the globals keep plain pointers to these objects
    // after this function returns.
    static sk::Settings settings;
    settings.geolocationUrl = "http://geo.test/json";
    static sk::FixedDevice device;
    static ReplyingHttp http;
    static sk::MemoryPrefs prefs;
    g_http = &http;
    g_prefs = &prefs;
    sk::Svc().settings = &settings;
    sk::Svc().device = &device;
    sk::Svc().http = &http;
    sk::Svc().prefs = &prefs;
    // Constructed after the services, so it is destroyed before them: statics go in reverse order,
    // and the hub's scene never outlives what it uses.
    static sk::Engine engine;
    sk::Scene* scene = engine.scenes.CreateScene("GameScene");
    g_hub = scene->root().CreateChild("LSEventManager")->AddComponent<LSEventManager>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    g_http->body.assign(reinterpret_cast<const char*>(data), size);
    // The count grows over the whole process, so the check compares with the value just before the
    // call: from 7 it must reach exactly 8. Without it, a hub that stopped asking would leave the
    // input unread and every run would still pass.
    const size_t before = g_http->gets;
    g_hub->GetIp();
    if (g_http->gets != before + 1) {
        fprintf(stderr, "the hub did not ask for its location\n");
        __builtin_trap();
    }
    return 0;
}
