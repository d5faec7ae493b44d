#include "app/run.h"

#include <cstdio>
#include <filesystem>

#include "app/app_services.h"
#include "platform/assets/asset_loader.h"
#include "platform/assets/asset_store.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/curl/curl_http.h"
#include "platform/headless/headless_frontend.h"
#include "platform/services/audio.h"
#include "platform/services/prefs.h"
#include "platform/sim/simulation.h"

namespace sk::app {
namespace {

// Starts the game: the boot scene when the content has one.
void Boot(Engine& engine, AppServices& svc) {
    AssetLoader* loader = svc.loader.get();
    engine.scenes.SetSource([loader](const std::string& name, SceneManager::LoadDone done) {
        loader->LoadSceneTree(name, std::move(done));
    });
    std::error_code ec;
    if (std::filesystem::exists(svc.contentRoot / "Scenes" / "LoadScene.scene", ec)) {
        engine.scenes.LoadScene("LoadScene", LoadSceneMode::Single);
    } else {
        LogInfo("no boot scene in " + svc.contentRoot.string() + ": running an empty scene");
        engine.scenes.CreateScene("Empty");
    }
}

void HookServices(Engine& engine, AppServices& svc) {
    // The one fixed point of the frame where completions reach the game.
    engine.AddFrameHook([&svc](float dt) {
        svc.http->Pump();
        svc.store->Pump();
        svc.sdk->Pump(dt);
    });
}

int RunHeadless(const Options& o, AppServices& svc) {
    Engine engine;
    HookServices(engine, svc);
    Boot(engine, svc);
    HeadlessFrontEnd front(engine);
    int64_t maxFrames = o.frames.value_or(INT64_MAX);
    if (o.seconds) maxFrames = std::min<int64_t>(maxFrames, static_cast<int64_t>(*o.seconds / front.frameTime() + 0.5));
    if (!o.frames && !o.seconds && !o.autoplay) maxFrames = 1;
    front.RunUntil({}, maxFrames);
    if (!o.screenshot.empty() && !front.Screenshot(o.screenshot)) return 1;
    return 0;
}

}  // namespace

int Run(const Options& opts) {
    Rand().Seed(opts.seed);
    AppServices svc;
    std::string error;
    if (!svc.OpenData(opts, error)) {
        std::fprintf(stderr, "seekling: %s\n", error.c_str());
        return 2;
    }
    if (opts.dumpPrefs) {
        std::puts(PrefsToJson(*svc.prefs).c_str());
        return 0;
    }
    if (!svc.OpenRest(opts, nullptr, nullptr, error)) {
        std::fprintf(stderr, "seekling: %s\n", error.c_str());
        return 2;
    }
    svc.Publish();
    int rc = RunHeadless(opts, svc);
    svc.Shutdown(2.0);
    return rc;
}

}  // namespace sk::app
