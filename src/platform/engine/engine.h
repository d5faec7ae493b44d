#pragma once
// The engine: one per program (tests make their own). Owns the scenes, the event system,
// the routine scheduler and the tweens, and runs one frame at a time:
//   time -> input events -> Start/Update -> routines -> tweens -> LateUpdate -> destroy flush
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/current.h"
#include "platform/core/math.h"
#include "platform/core/time.h"
#include "platform/input/event_system.h"
#include "platform/routine/scheduler.h"
#include "platform/scene/draw_list.h"
#include "platform/scene/scene_manager.h"
#include "platform/tween/tween_manager.h"

namespace sk {

class Engine {
public:
    static constexpr float kReferenceWidth = 1080;
    static constexpr float kReferenceHeight = 1920;

    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The current engine (the most recently created one still alive).
    [[nodiscard]] static Engine& Get();
    [[nodiscard]] static bool Exists();

    Time time;
    SceneManager scenes;
    EventSystem events;
    Scheduler routines;
    TweenManager tweens;

    // The game's view in pixels; world positions are these pixels.
    void SetScreenSize(Vec2 pixels) { screen_ = pixels; }
    [[nodiscard]] Vec2 screenSize() const { return screen_; }
    // Canvas units to pixels (canvases match the screen height of 1920 units).
    [[nodiscard]] float canvasScale() const { return screen_.y / kReferenceHeight; }
    // Canvas units kept free at the bottom of the view (a banner ad's height; 0: none). Every
    // canvas but those that ignore the safe area (the ads' own) is laid out above it, so what
    // is anchored to a canvas's bottom edge sits above the banner. At most half the view.
    void SetBottomInset(float canvasUnits) { bottomInset_ = canvasUnits > 0 ? canvasUnits : 0; }
    [[nodiscard]] float bottomInset() const { return bottomInset_; }
    [[nodiscard]] float safeBottomPixels() const {
        return std::min(bottomInset_ * canvasScale(), screen_.y * 0.5f);
    }

    // Runs one frame of dt real seconds (already clamped by the front end).
    void Step(float dt, const InputFrame& input);

    // What the last Step cost the thread's CPU, part by part, in milliseconds; measured only
    // while measureStep is set (a benchmark's breakdown of its long frames).
    struct StepCost {
        double input = 0, hooks = 0, updates = 0, routines = 0, tweens = 0, lateUpdates = 0, flush = 0;
    };
    bool measureStep = false;
    [[nodiscard]] const StepCost& lastStepCost() const { return stepCost_; }
    // Walks every scene's canvases in drawing order.
    void BuildDrawList(DrawList& out);

    // Called at the fixed point of each frame where services hand over completions
    // (after input, before updates).
    void AddFrameHook(std::function<void(float dt)> hook) { hooks_.push_back(std::move(hook)); }
    // Called last in each frame, once everything the frame does is done (the preference
    // store hands the frame's writes to the disk here).
    void AddFrameEndHook(std::function<void()> hook) { endHooks_.push_back(std::move(hook)); }
    // Debug overlay pass, drawn after the scenes (e.g. the debug label).
    void AddOverlayPass(std::function<void(DrawBuilder&)> pass) { overlays_.push_back(std::move(pass)); }

    // While suspended (a full-screen ad covers the game, as the operating system pauses an
    // app) game time stands still: no routine, tween or Update moves on; input still reaches
    // what is on top, and the frame hooks (services) still get the real frame time.
    void SetSuspended(bool suspended) { suspended_ = suspended; }
    [[nodiscard]] bool suspended() const { return suspended_; }

    void RequestQuit() { quit_ = true; }
    [[nodiscard]] bool quitRequested() const { return quit_; }
    [[nodiscard]] bool hasFocus() const { return focused_; }

private:
    void LayoutCanvases();
    void RunUpdates(bool late, float dt);
    void Broadcast(bool focus);

    Vec2 screen_{kReferenceWidth, kReferenceHeight};
    float bottomInset_ = 0;
    std::vector<std::function<void(float)>> hooks_;
    std::vector<std::function<void()>> endHooks_;
    StepCost stepCost_;
    std::vector<std::function<void(DrawBuilder&)>> overlays_;
    std::vector<Ref<Component>> scratch_;  // components with frame work, in tree order
    uint64_t scratchVersion_ = 0;
    uint64_t doomSeen_ = 0;
    bool quit_ = false;
    bool suspended_ = false;
    bool focused_ = true;
    // Last, so that they end first: the engine, its scheduler and its tweens stay current
    // until the destructor has cleared them, and no longer while the scenes are freed.
    Current<Engine>::Bind currentEngine_{*this};
    Current<Scheduler>::Bind currentRoutines_{routines};
    Current<TweenManager>::Bind currentTweens_{tweens};
};

}  // namespace sk
