#include "app/run.h"

#include <time.h>

#include <chrono>
#include <cstdio>
#ifdef __GLIBC__
#include <malloc.h>
#include <sys/resource.h>
#endif
#include <thread>
#include <filesystem>
#include <optional>

#include "app/app_services.h"
#include "app/game_setup.h"
#include "app/run_watch.h"
#include "app/save_notice.h"
#include "autoplay/auto_player.h"
#include "platform/assets/asset_loader.h"
#include "platform/assets/asset_store.h"
#include "platform/engine/engine.h"
#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/routine/scheduler.h"
#include "platform/curl/curl_http.h"
#include "platform/headless/headless_frontend.h"
#include "platform/services/audio.h"
#include "platform/services/device.h"
#include "platform/services/outbox.h"
#include "platform/services/prefs.h"
#include "platform/sqlite/write_behind_prefs.h"
#include "platform/scene/text_metrics.h"
#include "platform/scene/texture.h"
#include "platform/sdl/audio.h"
#include "platform/sdl/draw_trace.h"
#include "platform/sdl/offscreen_renderer.h"
#include "platform/sdl/text_renderer.h"
#include "platform/sdl/window.h"
#include "platform/sim/banner_strip.h"
#include "platform/sim/simulation.h"
#include "platform/sim/window_ad_presenter.h"
#include "platform/scene/graphics.h"

namespace sk::app {
namespace {

// Points one of the engine's process-wide hooks (text metrics, texture sink) at an object of
// this run for the scope; every way out of it, early returns and exceptions included, sets
// the hook back to none before the object is gone.
template <class T>
class ScopedHook {
public:
    ScopedHook(void (*set)(T*), T* target) : set_(set) { set_(target); }
    ~ScopedHook() { set_(nullptr); }
    ScopedHook(const ScopedHook&) = delete;
    ScopedHook& operator=(const ScopedHook&) = delete;

private:
    void (*set_)(T*);
};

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

double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Longer than any download can take: the HTTP client ends each after 10 s without a
// connection or 60 s in all.
constexpr double kDownloadWaitSeconds = 75.0;

// Headless runs step game time as fast as the machine allows. While content is on its way
// from the server, game time stands still instead, as it does for a bundled file (which is in
// by the next frame): a seeded run plays the same with a content server as without one. The
// wait ends with the download, successful or not.
void WaitForDownloads(AppServices& svc) {
    while (svc.store->DownloadsInFlight() > 0) {
        if (!svc.http->WaitForCompletion(kDownloadWaitSeconds)) {
            LogError("Assets: no reply from the content server in " + std::to_string(static_cast<int>(kDownloadWaitSeconds)) +
                     " s; the game goes on");
            return;
        }
        svc.http->Pump();
    }
}

void HookServices(Engine& engine, AppServices& svc, bool headless) {
    // The one fixed point of the frame where completions reach the game.
    engine.AddFrameHook([&svc, &engine, headless](float dt) {
        if (headless) WaitForDownloads(svc);
        svc.http->Pump();
        svc.store->Pump();
        if (svc.loader) svc.loader->Pump();
        svc.sdk->Pump(dt);
        svc.outbox->Pump(dt);
        // A full-screen ad pauses the game as the phone's system would; the ad runs on.
        const bool covered = svc.sdk->Ads().IsShowingFullScreen();
        if (covered != engine.suspended()) {
            LogInfo(covered ? "game paused behind a full-screen ad" : "game resumed after a full-screen ad");
            engine.SetSuspended(covered);
            if (svc.audio) svc.audio->SetPaused(covered);
        }
    });
    // What a frame wrote goes to the disk when the frame ends. Values the store could not
    // write wait in memory; every few seconds they are tried again (space may have come back),
    // and the player hears of a problem once.
    if (WriteBehindPrefs* prefs = svc.writeBehind) {
        engine.AddFrameEndHook([prefs] { prefs->EndFrame(); });
        engine.AddFrameHook([prefs, &engine, sinceRetry = 0.0f](float dt) mutable {
            if ((sinceRetry += dt) >= 2.0f) {
                sinceRetry = 0;
                prefs->RetryPending();
            }
            if (SaveProblem p = prefs->TakeNotice(); p != SaveProblem::None) ShowSaveNotice(engine, p);
        });
    }
}

AutoPlayer::Config PlayerConfig(const Options& o) {
    AutoPlayer::Config c;
    c.seed = o.seed;
    c.missRate = o.missRate;
    c.levels = o.levels.value_or(0);
    c.chaos = o.chaos.value_or(0);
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

int RunHeadless(const Options& o, AppServices& svc, sdl::TextRenderer& text, const RunHooks& hooks) {
    // Durations follow the simulated frames, not the machine's speed.
    SimulatedClock clock;
    ScopedHook<Clock> clockHook(&SetClock, &clock);
    Engine engine;
    engine.AddFrameHook([&clock](float dt) { clock.Advance(dt); });
    // The store reads in-thread here (AppServices::OpenRest): a bundled load completes on the
    // next frame however far simulated time runs ahead of the disk.
    HookServices(engine, svc, true);
    std::unique_ptr<sdl::OffscreenRenderer> offscreen;
    std::optional<ScopedHook<ITextureSink>> sink;
    if (!o.screenshot.empty()) {
        // Textures go to the software renderer as they load, so the last frame can be drawn.
        offscreen = sdl::OffscreenRenderer::Create(static_cast<int>(Engine::kReferenceWidth),
                                                   static_cast<int>(Engine::kReferenceHeight), &text);
        if (!offscreen) {
            std::fprintf(stderr, "seekling: no software renderer for --screenshot\n");
            return 1;
        }
        sink.emplace(&SetTextureSink, &offscreen->renderer());
    }
    // The banner is drawn as in the window, and keeps its room free at the bottom.
    Node* adCanvas = sim::AddAdsCanvas(engine.scenes.persistent()->root());
    if (sim::HeadlessAdPresenter* presenter = svc.sdk->OwnedPresenter()) presenter->DrawBannerOn(*adCanvas);
    Boot(engine, svc);
    if (hooks.booted) hooks.booted(engine);
    HeadlessFrontEnd front(engine);
    if (offscreen)
        front.rasterizer = [&offscreen](const DrawList& list, const std::string& path) {
            return offscreen->RenderToPng(list, path);
        };
    int64_t maxFrames = FrameLimit(o, front.frameTime());
    if (!o.frames && !o.seconds && !o.autoplay) maxFrames = 1;
    int rc = 0;
    RunWatch watch(o);
    if (o.autoplay) {
        AutoPlayer player(PlayerConfig(o));
        int broken = 0;
        for (int64_t frame = 0; frame < maxFrames && !player.done() && !engine.quitRequested() && !broken; ++frame) {
            // Behind a full-screen ad the player waits, as the game does (the ad closes itself).
            if (!engine.suspended()) front.Queue(player.NextFrame(front.frameTime()));
            watch.BeforeFrame();
            front.Frame();
            broken = watch.AfterFrame(frame, front.frameTime());
        }
        rc = broken ? broken : PlayerResult(o, player);
    } else if (!o.killAt.empty()) {
        for (int64_t frame = 0; frame < maxFrames && !engine.quitRequested(); ++frame) {
            front.Frame();
            (void)watch.AfterFrame(frame, front.frameTime());
        }
    } else {
        front.RunUntil({}, maxFrames);
    }
    if (!o.screenshot.empty() && !front.Screenshot(o.screenshot)) rc = 1;
    return rc;
}

// The window: real time, real input, sound; the same engine and game.
int RunWindow(const Options& o, AppServices& svc, sdl::Window& win, sim::WindowAdPresenter* presenter, Engine& engine,
              const RunHooks& hooks) {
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
    RunWatch watch(o);
    int broken = 0;
    for (int64_t frame = 0; frame < maxFrames && !win.quitRequested() && !engine.quitRequested() && !broken; ++frame) {
        if (player && player->done()) break;
        input = InputFrame{};
        win.PollInput(input);
        if (player) player->MergeInto(input, dt);
        engine.SetScreenSize(win.viewSize());
        if (svc.device) svc.device->SetScreenSize(static_cast<int>(win.viewSize().x), static_cast<int>(win.viewSize().y));
        watch.BeforeFrame();
        RunHooks::FrameParts parts;
        const bool measure = static_cast<bool>(hooks.frameParts);
        double mark = measure ? ThreadCpuMs() : 0;
        const auto part = [&](double& into) {
            if (!measure) return;
            const double now = ThreadCpuMs();
            into = now - mark;
            mark = now;
        };
        sdl::DrawListRenderer& drawer = win.renderer();
        const uint64_t madeBefore = measure ? drawer.TexturesCreated() : 0;
        const sdl::DrawListRenderer::LabelCounts labelsBefore = drawer.labelCounts();
        const sdl::DrawCallCounts callsBefore = sdl::DrawCallsSoFar();
        engine.Step(dt, input);
        part(parts.step);
        broken = watch.AfterFrame(frame, dt);
        engine.BuildDrawList(list);
        part(parts.drawList);
        // The last frame drawn, whatever ends the run (its limit, the player's last win, quit),
        // is the screenshot, every label with its own text.
        const bool shot = !o.screenshot.empty() && (frame + 1 == maxFrames || (player && player->done()) ||
                                                    engine.quitRequested() || win.quitRequested() || broken);
        if (shot) win.FinishLabelsNextFrame();
        win.Render(list);
        part(parts.render);
        if (shot && !win.Screenshot(o.screenshot)) return 1;
        rusage usageBefore{};
        if (measure) getrusage(RUSAGE_THREAD, &usageBefore);
        win.Present();
        part(parts.present);
        if (measure) {
            rusage usage{};
            getrusage(RUSAGE_THREAD, &usage);
            parts.presentFaults = static_cast<size_t>(usage.ru_minflt - usageBefore.ru_minflt);
            parts.presentSwitches = static_cast<size_t>(usage.ru_nvcsw - usageBefore.ru_nvcsw + usage.ru_nivcsw - usageBefore.ru_nivcsw);
        }
        if (measure) {
            const sdl::DrawListRenderer::LabelCounts& labels = drawer.labelCounts();
            parts.drawItems = list.items.size();
            parts.texts = list.texts.size();
            parts.texturesMade = static_cast<size_t>(drawer.TexturesCreated() - madeBefore);
            parts.labelsOnFrame = static_cast<size_t>(labels.onFrameThread - labelsBefore.onFrameThread);
            parts.labelsArrived = static_cast<size_t>(labels.onLabelThread - labelsBefore.onLabelThread);
            parts.uploadsWaiting = drawer.PendingUploads();
            const sdl::DrawCallCounts calls = sdl::DrawCallsSoFar();
            parts.drawCalls = static_cast<size_t>(calls.draws - callsBefore.draws);
            parts.textureChanges = static_cast<size_t>(calls.textureChanges - callsBefore.textureChanges);
            hooks.frameParts(parts);
        }
        if (hooks.presented && hooks.presented()) break;
        dt = hooks.nextFrameTime ? hooks.nextFrameTime() : win.WaitNextFrame(engine.time.targetFrameRate);
    }
    if (broken) return broken;
    return player ? PlayerResult(o, *player) : 0;
}

int RunProgram(const Options& opts, const RunHooks& hooks) {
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
    ScopedHook<ITextMetrics> metrics(&SetTextMetrics, &text);
    int rc = 0;
    if (opts.headless) {
        if (!svc.OpenRest(opts, nullptr, nullptr, error)) {
            std::fprintf(stderr, "seekling: %s\n", error.c_str());
            return 2;
        }
        svc.Publish();
        // The headless view is the reference canvas at one pixel per unit.
        svc.device->SetScreenSize(static_cast<int>(Engine::kReferenceWidth), static_cast<int>(Engine::kReferenceHeight));
        rc = RunHeadless(opts, svc, text, hooks);
    } else {
        sdl::WindowOptions windowOptions;
        windowOptions.labelThread = hooks.labelThread;
        std::unique_ptr<sdl::Window> win = sdl::Window::Create(windowOptions, &text);
        if (!win) {
            std::fprintf(stderr, "seekling: no display for a window (use --headless)\n");
            return 2;
        }
        ScopedHook<ITextureSink> sink(&SetTextureSink, &win->renderer());
        Engine engine;
        engine.SetScreenSize(win->viewSize());
        // Full-screen test ads and the banner draw on their own canvas above every scene.
        Node* adCanvas = sim::AddAdsCanvas(engine.scenes.persistent()->root());
        auto presenter = std::make_unique<sim::WindowAdPresenter>(*adCanvas);
        std::unique_ptr<IAudio> audio = std::make_unique<sdl::Audio>(DefaultContentRootFor(opts).string());
        if (!svc.OpenRest(opts, std::move(audio), presenter.get(), error)) {
            std::fprintf(stderr, "seekling: %s\n", error.c_str());
            return 2;
        }
        svc.Publish();
        HookServices(engine, svc, false);
        Boot(engine, svc);
        if (hooks.booted) hooks.booted(engine);
        rc = RunWindow(opts, svc, *win, presenter.get(), engine, hooks);
        svc.Shutdown(2.0);
        svc.sdk.reset();
        presenter.reset();
        return rc;
    }
    svc.Shutdown(2.0);
    return rc;
}

}  // namespace

void SetUpAllocator() {
#ifdef __GLIBC__
    // Each level decodes 20-28 MiB of pictures. glibc raises its mmap threshold each time a
    // mapped buffer is freed, so from the second level on these buffers come from the heap
    // arenas, whose freed pages stay resident: after 50 levels the process held a third more
    // memory than after 5 for the same live data. A fixed threshold (which also turns that
    // adjustment off) gives every large buffer its own mapping, returned to the system when freed.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    // With the threshold fixed, glibc gives the heap's free top back to the system once it
    // exceeds 128 KiB. The window's GL driver takes its per-frame scratch from the heap (more on
    // busier screens) and frees it at the frame's end, so each busy frame faulted the same pages
    // in again: 75-92 page faults a frame while a dialog showed. Keeping up to 8 MiB of free
    // heap top resident ends that; large buffers still get their own mappings.
    mallopt(M_TRIM_THRESHOLD, 8 << 20);
#endif
}

int Run(const Options& opts, const RunHooks& hooks) {
    try {
        return RunProgram(opts, hooks);
    } catch (const RoutineFailure& e) {
        // The scheduler has logged it; what is left to do is to end the run on it, not to go
        // on with a game whose routine broke off halfway.
        std::fprintf(stderr, "seekling: stopped: %s\n", e.what());
        return kRoutineFailed;
    }
}

}  // namespace sk::app
