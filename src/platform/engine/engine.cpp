/*
 * Advances the scenes by one frame and turns them into a draw list. Step sets the clock, places
 * the canvases and passes on focus changes and input, then runs hooks, updates, routines, tweens
 * and late updates in that order before it flushes the scenes. The list of components to update is
 * kept between frames and rebuilt when the tree version has moved. BuildDrawList walks the node
 * trees on its own, handing transform and alpha down from parent to child.
 */
#include "platform/engine/engine.h"

#include <time.h>

#include <cmath>

#include "platform/scene/graphics.h"

namespace sk {

Engine::Engine() {
    routines.SetFrameCounter(&time.frameCount);
    tweens.SetFrameCounter(&time.frameCount);
}

Engine::~Engine() {
    // Cleared in the body because all members, the scenes included, are still alive here.
    routines.Clear();
    tweens.Clear();
}

Engine& Engine::Get() { return Current<Engine>::Get(); }

bool Engine::Exists() { return Current<Engine>::Find() != nullptr; }

void Engine::LayoutCanvases() {
    float s = canvasScale();
    if (s <= 0) return;
    const float inset = safeBottomPixels();
    for (Node* c : CollectCanvases(scenes)) {
        const Canvas* canvas = c->GetComponent<Canvas>();
        const float bottom = canvas && canvas->ignoresSafeArea ? 0.0f : inset;
        const float height = screen_.y - bottom;
        c->anchorMin = c->anchorMax = c->pivot = {0.5f, 0.5f};
        // On a 1200 by 2000 screen with scale 2 and inset 100, the canvas is 600 by 950 units
        // centred at (600, 1050), so it covers pixel rows 100 to 2000.
        c->sizeDelta = {screen_.x / s, height / s};
        c->localScale = {s, s, 1};
        c->localRotation = 0;
        c->anchoredPosition = {screen_.x * 0.5f, bottom + height * 0.5f};
    }
}

static void Collect(Node& n, std::vector<Ref<Component>>& out) {
    if (!n.activeInHierarchy() || n.IsDestroying()) return;
    for (auto& c : n.components())
        if (c->enabled() && c->hasFrameWork()) out.emplace_back(c.get());
    for (auto& ch : n.children()) Collect(*ch, out);
}

struct LifeCycleAccess {
    static void StartAndUpdate(Component* c, float dt) {
        if (!c->started_) {
            // Set before the call so that Start runs once. Start may disable its own component,
            // hence the second check before Update.
            c->started_ = true;
            c->Start();
            if (!c->isActiveAndEnabled()) return;
        }
        c->Update(dt);
    }
    static void LateUpdate(Component* c, float dt) {
        if (c->started_) c->LateUpdate(dt);
    }
};

void Engine::RunUpdates(bool late, float dt) {
    // The list is rebuilt only when the shape of the tree has changed since it was made.
    if (!late && scratchVersion_ != detail::g_treeVersion) {
        scratch_.clear();
        for (Scene* s : scenes.scenes()) Collect(s->root(), scratch_);
        // A change made during the pass moves the global version past this one, so the next frame
        // rebuilds. The late pass reuses the list as it is.
        scratchVersion_ = detail::g_treeVersion;
    }
    // Components added during this pass wait for the next frame; removed ones resolve to null.
    for (size_t i = 0; i < scratch_.size(); ++i) {
        Component* c = scratch_[i].get();
        // The list shows what was active when it was built; an earlier component in this pass may
        // have switched this one off since.
        if (!c || !c->isActiveAndEnabled()) continue;
        if (late)
            LifeCycleAccess::LateUpdate(c, dt);
        else
            LifeCycleAccess::StartAndUpdate(c, dt);
    }
}

static void BroadcastFocus(Node& n, bool focus) {
    // Sizes are read again on each turn, since a handler may add components or children. Unlike
    // Collect, this also reaches inactive nodes and disabled components.
    for (size_t i = 0; i < n.components().size(); ++i) n.components()[i]->OnApplicationFocus(focus);
    for (size_t i = 0; i < n.childCount(); ++i) BroadcastFocus(*n.child(i), focus);
}

void Engine::Broadcast(bool focus) {
    for (Scene* s : scenes.scenes()) BroadcastFocus(s->root(), focus);
}

namespace {
double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Adds the CPU time since the last mark to `into` when measuring.
class PartClock {
public:
    explicit PartClock(bool on) : on_(on), last_(on ? ThreadCpuMs() : 0) {}
    void Mark(double& into) {
        if (!on_) return;
        const double now = ThreadCpuMs();
        // Replaces the figure of the previous frame, and the next part is measured from here.
        into = now - last_;
        last_ = now;
    }

private:
    bool on_;
    double last_;
};
}  // namespace

void Engine::Step(float dt, const InputFrame& input) {
    PartClock clock(measureStep);
    if (dt < 0) dt = 0;
    // While suspended, game time stands still but frames still count and updates run with 0; the
    // hooks get the real dt. With dt 0.02 and timeScale 0.5, deltaTime is 0.01 and
    // unscaledDeltaTime 0.02.
    const float gameDt = suspended_ ? 0.0f : dt;
    time.unscaledDeltaTime = gameDt;
    time.unscaledTime += gameDt;
    time.deltaTime = gameDt * time.timeScale;
    time.time += time.deltaTime;
    ++time.frameCount;

    LayoutCanvases();
    if (input.focusLost && focused_) {
        focused_ = false;
        Broadcast(false);
    }
    if (input.focusGained && !focused_) {
        focused_ = true;
        Broadcast(true);
    }
    events.Process(input, scenes);
    clock.Mark(stepCost_.input);
    for (auto& h : hooks_) h(dt);
    clock.Mark(stepCost_.hooks);
    RunUpdates(false, time.deltaTime);
    clock.Mark(stepCost_.updates);
    routines.Tick(time.deltaTime, gameDt);
    clock.Mark(stepCost_.routines);
    tweens.Tick(time.deltaTime, gameDt);
    clock.Mark(stepCost_.tweens);
    RunUpdates(true, time.deltaTime);
    clock.Mark(stepCost_.lateUpdates);
    // Routines and tweens bound to objects about to be freed end while those still exist
    // (only needed in frames in which something was marked).
    if (doomSeen_ != detail::g_doomVersion) {
        // Stored before the two sweeps, so an object marked while they run causes another sweep
        // next frame.
        doomSeen_ = detail::g_doomVersion;
        routines.StopDoomed();
        tweens.KillDoomed();
    }
    scenes.Flush();
    for (auto& h : endHooks_) h();
    clock.Mark(stepCost_.flush);
}

static Rect ScreenBounds(const Affine& w, Rect r) {
    // All four corners are needed because rotation moves the extremes: a 10 by 10 square turned by
    // 45 degrees gets a box about 14.1 wide.
    Vec2 p[4] = {w.Apply({r.x, r.y}), w.Apply({r.xMax(), r.y}), w.Apply({r.xMax(), r.yMax()}), w.Apply({r.x, r.yMax()})};
    float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (auto& q : p) {
        x0 = std::min(x0, q.x);
        x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y);
        y1 = std::max(y1, q.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

static void DrawNode(DrawBuilder& b, const Node& n, const Affine& parentWorld, float alpha) {
    if (!n.activeInHierarchy() || n.IsDestroying()) return;
    Affine world = parentWorld * n.LocalToParent();
    const RectMask* clip = nullptr;
    // A first pass gathers alpha and mask, so their place among the components does not matter to
    // the graphics. Alpha is a copy that multiplies down the tree: 0.5 inside 0.5 gives 0.25, and
    // siblings are unaffected.
    for (auto& c : n.components()) {
        if (!c->enabled()) continue;
        if (c->kind() == Component::Kind::CanvasGroup) alpha *= static_cast<const CanvasGroup*>(c.get())->alpha;
        else if (c->kind() == Component::Kind::RectMask) clip = static_cast<const RectMask*>(c.get());
    }
    // Skips the whole subtree, and leaves before PushClip so that each push keeps its matching
    // pop.
    if (alpha <= 0.0f) return;
    if (clip) b.PushClip(ScreenBounds(world, clip->ClipRect()));
    b.SetNode(&n);
    for (auto& c : n.components())
        if (c->enabled() && c->kind() == Component::Kind::Graphic)
            static_cast<const Graphic*>(c.get())->Emit(b, world, alpha);
    for (auto& ch : n.children()) DrawNode(b, *ch, world, alpha);
    if (clip) b.PopClip();
}

void Engine::BuildDrawList(DrawList& out) {
    out.Clear();
    out.screenSize = screen_;
    // Repeated here so that canvases added or changed since Step are placed before they are drawn.
    LayoutCanvases();
    DrawBuilder b(out);
    for (Node* c : CollectCanvases(scenes)) DrawNode(b, *c, Affine{}, 1.0f);
    // Keeps what the overlays draw from being credited to the last node visited.
    b.SetNode(nullptr);
    for (auto& pass : overlays_) pass(b);
}

}  // namespace sk
