#include "app/run.h"

#include <chrono>
#include <cstdio>
#include <thread>
#include <filesystem>

#include "app/app_services.h"
#include "app/game_setup.h"
#include "telemetry/log_manager.h"
#include "autoplay/auto_player.h"
#include "platform/assets/asset_loader.h"
#include "platform/assets/asset_store.h"
#include "platform/engine/engine.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/curl/curl_http.h"
#include "platform/headless/headless_frontend.h"
#include "platform/services/audio.h"
#include "platform/services/device.h"
#include "platform/services/prefs.h"
#include "platform/sqlite/write_behind_prefs.h"
#include "platform/scene/text_metrics.h"
#include "platform/scene/texture.h"
#include "platform/sdl/audio.h"
#include "platform/sdl/offscreen_renderer.h"
#include "platform/sdl/text_renderer.h"
#include "platform/sdl/window.h"
#include "platform/sim/simulation.h"
#include "platform/sim/window_ad_presenter.h"
#include "platform/scene/graphics.h"

namespace sk::app {
namespace {

std::filesystem::path DefaultContentRootFor(const Options& o) {
    return o.contentDir.empty() ? DefaultContentRoot() : std::filesystem::path(o.contentDir);
}

// Starts the game: the boot scene when the content has one.
void Boot(Engine& engine, AppServices& svc) {
    SetUpGame(svc.contentRoot);
    AssetLoader* loader = svc.loader.get();
    engine.scenes.SetSource([loader](const std::string& name, SceneManager::LoadDone done) {
        loader->LoadSceneTree(name, std::move(done));
    });
    std::error_code ec;
    if (std::filesystem::exists(svc.contentRoot / "Scenes" / "LoadScene.scene", ec)) {
        // Built-in resources are loaded ahead so the game can place them at once; the boot
        // scene starts when they are in (a missing one is logged and left out).
        loader->PreloadResources({"ConfigNew_builtin", "Tutorial", "Prefabs/DialogRate"}, [&engine](bool) {
            engine.scenes.LoadScene("LoadScene", LoadSceneMode::Single);
        });
    } else {
        LogInfo("no boot scene in " + svc.contentRoot.string() + ": running an empty scene");
        engine.scenes.CreateScene("Empty");
    }
}

void HookServices(Engine& engine, AppServices& svc) {
    // The one fixed point of the frame where completions reach the game.
    engine.AddFrameHook([&svc](float dt) {
        if (svc.prefsWriter) svc.prefsWriter->EndFrame();
        svc.http->Pump();
        svc.store->Pump();
        svc.sdk->Pump(dt);
    });
}

AutoPlayer::Config PlayerConfig(const Options& o) {
    AutoPlayer::Config c;
    c.seed = o.seed;
    c.missRate = o.missRate;
    c.levels = o.levels.value_or(0);
    return c;
}

// With --levels, a run that hit its frame or time limit first did not do what was asked.
int PlayerResult(const Options& o, const AutoPlayer& player) {
    if (!o.levels || player.done()) return 0;
    std::fprintf(stderr, "seekling: autoplay won %d of %d levels before the run's limit\n", player.wins(), *o.levels);
    return 3;
}

int64_t FrameLimit(const Options& o, float dt) {
    int64_t maxFrames = o.frames.value_or(INT64_MAX);
    if (o.seconds) maxFrames = std::min<int64_t>(maxFrames, static_cast<int64_t>(*o.seconds / dt + 0.5));
    return maxFrames;
}

// On a normal exit the game log's queue is sent out one record at a time, as during play;
// it gets up to `seconds` of wall time, then whatever is left is dropped.
void DrainGameLog(AppServices& svc, double seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (LogManager* log = LogManager::Instance()) {
        if (log->idle() || std::chrono::steady_clock::now() >= until) break;
        svc.http->Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

int RunHeadless(const Options& o, AppServices& svc, sdl::TextRenderer& text) {
    Engine engine;
    // Simulated time runs far ahead of the disk: each frame first lets the reader finish what
    // it was given, so a bundled load completes on the next frame, as in a real game at speed.
    engine.AddFrameHook([&svc](float) { svc.store->WaitForWorker(5.0); });
    HookServices(engine, svc);
    std::unique_ptr<sdl::OffscreenRenderer> offscreen;
    if (!o.screenshot.empty()) {
        // Textures go to the software renderer as they load, so the last frame can be drawn.
        offscreen = sdl::OffscreenRenderer::Create(static_cast<int>(Engine::kReferenceWidth),
                                                   static_cast<int>(Engine::kReferenceHeight), &text);
        if (!offscreen) {
            std::fprintf(stderr, "seekling: no software renderer for --screenshot\n");
            return 1;
        }
        SetTextureSink(&offscreen->renderer());
    }
    Boot(engine, svc);
    HeadlessFrontEnd front(engine);
    if (offscreen)
        front.rasterizer = [&offscreen](const DrawList& list, const std::string& path) {
            return offscreen->RenderToPng(list, path);
        };
    int64_t maxFrames = FrameLimit(o, front.frameTime());
    if (!o.frames && !o.seconds && !o.autoplay) maxFrames = 1;
    int rc = 0;
    if (o.autoplay) {
        AutoPlayer player(PlayerConfig(o));
        for (int64_t frame = 0; frame < maxFrames && !player.done() && !engine.quitRequested(); ++frame) {
            front.Queue(player.NextFrame(front.frameTime()));
            front.Frame();
        }
        rc = PlayerResult(o, player);
    } else {
        front.RunUntil({}, maxFrames);
    }
    if (!o.screenshot.empty() && !front.Screenshot(o.screenshot)) rc = 1;
    DrainGameLog(svc, 2.0);
    SetTextureSink(nullptr);
    return rc;
}

// The window: real time, real input, sound; the same engine and game.
int RunWindow(const Options& o, AppServices& svc, sdl::TextRenderer& text, sdl::Window& win,
              sim::WindowAdPresenter* presenter, Engine& engine, const RunHooks& hooks) {
    DrawList list;
    InputFrame input;
    int64_t maxFrames = FrameLimit(o, 1.0f / 120.0f);
    float dt = 0;
    std::unique_ptr<AutoPlayer> player;
    if (o.autoplay) {
        player = std::make_unique<AutoPlayer>(PlayerConfig(o));
        // The window's test ads are real overlays: the player closes them like a person.
        if (presenter)
            player->visibleAdClose = [presenter]() -> Node* {
                Button* close = presenter->CloseButton();
                return close ? close->node() : nullptr;
            };
    }
    for (int64_t frame = 0; frame < maxFrames && !win.quitRequested() && !engine.quitRequested(); ++frame) {
        if (player && player->done()) break;
        input = InputFrame{};
        win.PollInput(input);
        if (player) player->MergeInto(input, dt);
        engine.SetScreenSize(win.viewSize());
        if (svc.device) svc.device->SetScreenSize(static_cast<int>(win.viewSize().x), static_cast<int>(win.viewSize().y));
        engine.Step(dt, input);
        engine.BuildDrawList(list);
        win.Render(list);
        if (!o.screenshot.empty() && frame + 1 == maxFrames && !win.Screenshot(o.screenshot)) return 1;
        win.Present();
        if (hooks.presented && hooks.presented()) break;
        dt = hooks.nextFrameTime ? hooks.nextFrameTime() : win.WaitNextFrame(engine.time.targetFrameRate);
    }
    (void)text;
    DrainGameLog(svc, 2.0);
    return player ? PlayerResult(o, *player) : 0;
}

}  // namespace

int Run(const Options& opts, const RunHooks& hooks) {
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
    sdl::TextRenderer text(DefaultContentRootFor(opts).string());
    SetTextMetrics(&text);
    int rc = 0;
    if (opts.headless) {
        if (!svc.OpenRest(opts, nullptr, nullptr, error)) {
            std::fprintf(stderr, "seekling: %s\n", error.c_str());
            return 2;
        }
        svc.Publish();
        // The headless view is the reference canvas at one pixel per unit.
        svc.device->SetScreenSize(static_cast<int>(Engine::kReferenceWidth), static_cast<int>(Engine::kReferenceHeight));
        rc = RunHeadless(opts, svc, text);
    } else {
        std::unique_ptr<sdl::Window> win = sdl::Window::Create(sdl::WindowOptions{}, &text);
        if (!win) {
            std::fprintf(stderr, "seekling: no display for a window (use --headless)\n");
            return 2;
        }
        SetTextureSink(&win->renderer());
        Engine engine;
        engine.SetScreenSize(win->viewSize());
        // Full-screen test ads draw on their own canvas above every scene.
        Node* adCanvas = engine.scenes.persistent()->root().CreateChild("AdCanvas");
        adCanvas->AddComponent<Canvas>()->sortingOrder = 1000;
        auto presenter = std::make_unique<sim::WindowAdPresenter>(*adCanvas);
        std::unique_ptr<IAudio> audio = std::make_unique<sdl::Audio>(DefaultContentRootFor(opts).string());
        if (!svc.OpenRest(opts, std::move(audio), presenter.get(), error)) {
            std::fprintf(stderr, "seekling: %s\n", error.c_str());
            return 2;
        }
        svc.Publish();
        HookServices(engine, svc);
        Boot(engine, svc);
        rc = RunWindow(opts, svc, text, *win, presenter.get(), engine, hooks);
        svc.Shutdown(2.0);
        svc.sdk.reset();
        presenter.reset();
        SetTextureSink(nullptr);
        SetTextMetrics(nullptr);
        return rc;
    }
    svc.Shutdown(2.0);
    SetTextMetrics(nullptr);
    return rc;
}

}  // namespace sk::app
