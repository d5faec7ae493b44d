#include "platform/sdl/window.h"

#include "platform/sdl/text_renderer.h"

#include <SDL.h>
#include <SDL_image.h>

#include <ctime>
#include <filesystem>

#include "platform/engine/engine.h"
#include "platform/core/log.h"
#include "platform/sdl/draw_trace.h"

namespace sk::sdl {

std::unique_ptr<Window> Window::Create(const WindowOptions& options, TextRenderer* text) {
    auto w = std::make_unique<Window>(Key{});
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        LogError(std::string("window: no display: ") + SDL_GetError());
        return nullptr;
    }
    w->videoStarted_ = true;
    if ((IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) == 0) LogError(std::string("window: PNG support missing: ") + IMG_GetError());
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    w->window_.reset(SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                      options.width, options.height,
                                      SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                                          (options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN)));
    if (!w->window_) {
        LogError(std::string("window: cannot open a window: ") + SDL_GetError());
        return nullptr;
    }
    if (!options.software) w->sdlRenderer_.reset(SDL_CreateRenderer(w->window_.get(), -1, SDL_RENDERER_ACCELERATED));
    if (!w->sdlRenderer_) {
        if (!options.software) LogInfo(std::string("window: no accelerated renderer (") + SDL_GetError() + "), drawing in software");
        w->sdlRenderer_.reset(SDL_CreateRenderer(w->window_.get(), -1, SDL_RENDERER_SOFTWARE));
    }
    if (!w->sdlRenderer_) {
        LogError(std::string("window: cannot make a renderer: ") + SDL_GetError());
        return nullptr;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(w->sdlRenderer_.get(), &info);
    w->rendererName_ = info.name ? info.name : "?";
    w->accelerated_ = (info.flags & SDL_RENDERER_ACCELERATED) != 0;
    LogInfo("window: renderer " + w->rendererName_ + (w->accelerated_ ? " (accelerated)" : " (software)"));
    w->draw_ = std::make_unique<DrawListRenderer>(w->sdlRenderer_.get(), text);
    // Level pictures reach the GPU in tiles of 512 texels a side (a 2880 x 1920 picture in 24)
    // while the loading screen shows: a frame either makes one tile's texture (1.2 ms on Mesa's
    // llvmpipe, nearly all of it the kernel faulting in and clearing the megabyte the driver
    // allocates) or fills two tiles' worth of texels (0.5 ms), so a picture that takes the last
    // one's textures arrives in 12 frames. Smaller tiles make cheaper steps but cost every
    // frame of the level more copies from more textures (388 texels a side: 40 tiles, 0.9 ms
    // to make one, and a median level frame 0.13 ms dearer).
    w->draw_->SetUploadBudget(2 * 512 * 512, 512);
    if (text && options.labelThread) w->draw_->SetLabelThread(true, text->contentRoot());
    w->screenshotDir_ = options.screenshotDir;
    SDL_StartTextInput();
    w->Layout();
    return w;
}

Window::~Window() {
    draw_.reset();
    sdlRenderer_.reset();
    window_.reset();
    if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void Window::Layout() {
    int ow = 0, oh = 0, ww = 0, wh = 0;
    SDL_GetRendererOutputSize(sdlRenderer_.get(), &ow, &oh);
    SDL_GetWindowSize(window_.get(), &ww, &wh);
    if (ow <= 0 || oh <= 0) return;
    const double aspect = Engine::kReferenceWidth / Engine::kReferenceHeight;
    int vw = ow, vh = oh;
    if (static_cast<double>(ow) / oh > aspect) vw = static_cast<int>(oh * aspect + 0.5);
    else vh = static_cast<int>(ow / aspect + 0.5);
    view_ = {(ow - vw) / 2, (oh - vh) / 2, vw, vh};
    // Mouse events are in window points, which differ from output pixels on high-DPI screens.
    const float kx = ww > 0 ? static_cast<float>(ww) / static_cast<float>(ow) : 1;
    const float ky = wh > 0 ? static_cast<float>(wh) / static_cast<float>(oh) : 1;
    input_.SetView(static_cast<float>(view_.x) * kx, static_cast<float>(view_.y) * ky, static_cast<float>(vw) * kx,
                   static_cast<float>(vh) * ky, viewSize(), {static_cast<float>(ww), static_cast<float>(wh)});
}

void Window::SetFullscreen(bool on) {
    if (SDL_SetWindowFullscreen(window_.get(), on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        LogError(std::string("window: fullscreen: ") + SDL_GetError());
        return;
    }
    fullscreen_ = on;
    Layout();
}

void Window::PollInput(InputFrame& input) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT) quit_ = true;
        if (e.type == SDL_WINDOWEVENT &&
            (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED))
            Layout();
        if (e.type == SDL_KEYDOWN && !e.key.repeat) {
            if (e.key.keysym.sym == SDLK_F11) {
                SetFullscreen(!fullscreen_);
                continue;
            }
            if (e.key.keysym.sym == SDLK_F12) {
                std::error_code ec;
                std::filesystem::create_directories(screenshotDir_, ec);
                char stamp[32];
                std::time_t now = std::time(nullptr);
                std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&now));
                pendingShot_ = (std::filesystem::path(screenshotDir_) /
                                ("screenshot-" + std::string(stamp) + "-" + std::to_string(++shotCount_) + ".png"))
                                   .string();
                continue;
            }
        }
        input_.Handle(e);
    }
    input_.Finish(SDL_GetTicks(), input);
}

void Window::Render(const DrawList& list) {
    SDL_Renderer* r = sdlRenderer_.get();
    if (DrawTrace* trace = CurrentDrawTrace()) trace->BeginFrame();
    traced::SetRenderDrawColor(r, 0, 0, 0, 255);
    traced::RenderClear(r);
    // A screenshot shows every label with its own text.
    if (!pendingShot_.empty()) draw_->FinishLabelsNextFrame();
    draw_->Render(list, view_);
    if (!pendingShot_.empty()) {
        (void)Screenshot(pendingShot_);
        pendingShot_.clear();
    }
}

bool Window::Screenshot(const std::string& path) const { return draw_->SavePng(view_, path); }

void Window::FinishLabelsNextFrame() { draw_->FinishLabelsNextFrame(); }

void Window::Present() { traced::RenderPresent(sdlRenderer_.get()); }

}  // namespace sk::sdl
