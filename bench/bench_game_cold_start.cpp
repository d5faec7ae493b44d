// Cold start: from the program's start (settings, data, window, fonts, sound, services, boot
// scene, catalogue, main scene) to the first presented frame of the home screen, for a
// returning player, beside a floor: starting SDL's video, opening the window with its
// renderer, loading the fonts and presenting one frame.
//
// The boot's fixed wait (one second between the main scene being in and the boot screen
// closing) is not counted: the frame after it was armed advances game time by that second
// at once. Frames are not paced either: each runs as soon as the last was presented.
// Needs a display (Xvfb will do) or SDL's offscreen video driver (SDL_VIDEODRIVER=offscreen).
#include <benchmark/benchmark.h>

#include "bench_ratio.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "app/app_services.h"
#include "app/options.h"
#include "app/run.h"
#include "data/config_manager.h"
#include "platform/engine/engine.h"
#include "platform/scene/draw_list.h"
#include "platform/services/prefs.h"
#include "platform/sdl/text_renderer.h"
#include "platform/sdl/window.h"
#include "shell/main_menu.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const fs::path kContent = fs::path(SK_BINARY_DIR) / "content";

// A data directory of a player who has finished the tutorial: starts go to the home screen.
const fs::path& ReturningPlayerData() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("sk_cold_start_" + std::to_string(::getpid()));
        fs::remove_all(d);
        sk::app::Options o;
        o.dataDir = d.string();
        sk::app::AppServices svc;
        std::string error;
        if (!svc.OpenData(o, error)) std::fprintf(stderr, "cold start: %s\n", error.c_str());
        else (void)svc.prefs->SetInt("tutorialFinished", 1);
        return d;
    }();
    return dir;
}

bool HomeScreenShown() {
    const sk::Scene* boot = sk::Engine::Get().scenes.GetScene("LoadScene");
    MainMenu* menu = MainMenu::Instance();
    return (!boot || !boot->isLoaded()) && menu && menu->node()->activeInHierarchy();
}

void BM_ColdStartToHomeScreen(benchmark::State& state) {
    sk::app::Options o;
    o.dataDir = ReturningPlayerData().string();
    o.contentDir = kContent.string();
    o.frames = 100000;  // a start that never reaches the home screen ends the run
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        Clock::time_point last = start, shown{};
        bool skipped = false;
        sk::app::RunHooks hooks;
        hooks.nextFrameTime = [&] {
            const Clock::time_point now = Clock::now();
            float dt = std::chrono::duration<float>(now - last).count();
            last = now;
            ConfigManager* boot = ConfigManager::Instance();
            if (!skipped && boot && boot->loadedNum >= 2) {
                skipped = true;
                dt += ConfigManager::kCloseBootDelay;
            }
            return dt;
        };
        hooks.presented = [&] {
            if (!HomeScreenShown()) return false;
            shown = Clock::now();
            return true;
        };
        const int rc = sk::app::Run(o, hooks);
        if (rc != 0 || shown == Clock::time_point{}) {
            state.SkipWithError("the home screen was not reached");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(shown - start).count());
    }
}

void BM_FloorSdlFontsOneFrame(benchmark::State& state) {
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        sk::sdl::TextRenderer text(kContent.string());
        std::unique_ptr<sk::sdl::Window> win = sk::sdl::Window::Create(sk::sdl::WindowOptions{}, &text);
        if (!win) {
            state.SkipWithError("no display for a window");
            break;
        }
        sk::DrawList empty;
        win->Render(empty);
        win->Present();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}

BENCHMARK(BM_ColdStartToHomeScreen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_FloorSdlFontsOneFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

}  // namespace

int main(int argc, char** argv) {
    const int rc = sk::bench::RunWithRatios(argc, argv, {{"BM_ColdStartToHomeScreen", "BM_FloorSdlFontsOneFrame", 2}});
    std::error_code ec;
    fs::remove_all(ReturningPlayerData(), ec);
    return rc;
}
