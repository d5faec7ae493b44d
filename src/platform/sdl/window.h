#pragma once
// The desktop window. The app creates it (null means no display: fall back to headless),
// registers renderer() as the texture sink and a TextRenderer as the text metrics, and runs
//   while (!window->quitRequested()) {
//       window->PollInput(input);
//       engine.SetScreenSize(window->viewSize());
//       engine.Step(dt, input);
//       engine.BuildDrawList(list);
//       window->Render(list);
//       window->Present();
//       dt = window->WaitNextFrame(engine.time.targetFrameRate);
//   }
// The game view keeps the 1080 x 1920 canvas's aspect, letterboxed in the window; its size
// in pixels is the engine's screen size. F11 toggles fullscreen, F12 writes a PNG of the
// game view to the screenshot directory, closing the window asks to quit.
#include <memory>
#include <string>

#include "platform/input/pointer.h"
#include "platform/scene/draw_list.h"
#include "platform/sdl/draw_list_renderer.h"
#include "platform/sdl/frame_pacer.h"
#include "platform/sdl/handles.h"
#include "platform/sdl/input_mapper.h"

namespace sk::sdl {

struct WindowOptions {
    std::string title = "Seekling";
    int width = 540;   // window points, portrait
    int height = 960;
    bool software = false;  // skip the accelerated renderer
    bool hidden = false;
    std::string screenshotDir = ".";  // where F12 writes
    // New labels are rasterised on a thread of their own, off the frame (DrawListRenderer).
    bool labelThread = true;
};

class Window {
public:
    [[nodiscard]] static std::unique_ptr<Window> Create(const WindowOptions& options, TextRenderer* text);
    struct Key {
        explicit Key() = default;
    };
    explicit Window(Key) {}
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Reads every pending event into `input` (replaced).
    void PollInput(InputFrame& input);
    [[nodiscard]] Vec2 viewSize() const { return {static_cast<float>(view_.w), static_cast<float>(view_.h)}; }
    // Clears the window (black bars) and draws the list in the game view. A screenshot asked
    // with F12 or RequestScreenshot is written right after.
    void Render(const DrawList& list);
    void Present();
    [[nodiscard]] float WaitNextFrame(int targetFrameRate) { return pacer_.Wait(targetFrameRate); }
    // PNG of the game view as last rendered (call before Present). A label still on its way
    // from the label thread would show its old text: call FinishLabelsNextFrame before that
    // frame's Render.
    [[nodiscard]] bool Screenshot(const std::string& path) const;
    void FinishLabelsNextFrame();
    void RequestScreenshot(std::string path) { pendingShot_ = std::move(path); }

    void SetFullscreen(bool on);
    [[nodiscard]] bool fullscreen() const { return fullscreen_; }
    [[nodiscard]] bool quitRequested() const { return quit_; }
    [[nodiscard]] bool accelerated() const { return accelerated_; }
    [[nodiscard]] const std::string& rendererName() const { return rendererName_; }
    [[nodiscard]] DrawListRenderer& renderer() { return *draw_; }

private:
    void Layout();

    WindowPtr window_;
    RendererPtr sdlRenderer_;
    std::unique_ptr<DrawListRenderer> draw_;
    InputMapper input_;
    FramePacer pacer_;
    ViewRect view_;
    std::string screenshotDir_;
    std::string pendingShot_;
    std::string rendererName_;
    int shotCount_ = 0;
    bool accelerated_ = false;
    bool fullscreen_ = false;
    bool quit_ = false;
    bool videoStarted_ = false;
};

}  // namespace sk::sdl
