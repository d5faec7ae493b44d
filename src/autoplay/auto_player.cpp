/*
 * Plays the game by itself through touch input. MergeInto runs once per frame: Observe first
 * updates the tallies from the game's state, then, when no gesture is playing and the wait is
 * over, Decide picks one next action, and the touches of the current gesture are added to the
 * frame. Decide tries screens in order of priority, dialogs before tutorial, level and home, and
 * the handlers share a pending button, a target item and one random source. Buttons and items are
 * approached in two decisions, the first starting a human pause and the second making the tap.
 */
#include "autoplay/auto_player.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/dialog_lose.h"
#include "core/game_manager.h"
#include "core/hud/game_menu.h"
#include "core/item.h"
#include "core/tutorial.h"
#include "data/data_manager.h"
#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/scene/graphics.h"
#include "platform/scene/node.h"
#include "rewards/dialog_box_open.h"
#include "rewards/dialog_win.h"
#include "rewards/small_box.h"
#include "shell/main_menu.h"
#include "shell/pause.h"
#include "telemetry/dialog_rate.h"
#include "ui/ui_manager.h"

namespace {

constexpr float kRelook = 0.25f;      // s between looks at a screen with nothing to do
constexpr int kMagnifierPrice = 100;  // coins; without them the magnifier costs a video
constexpr float kMaxPan = 450;        // px per drag, about a thumb's sweep
constexpr float kEdgeMargin = 12;     // px kept from the view's edges when tapping

std::string Fmt(const char* format, double a, double b) {
    char buf[96];
    std::snprintf(buf, sizeof buf, format, a, b);
    return buf;
}

bool Shown(const sk::Component* c) { return c && c->node()->activeInHierarchy(); }

// A person cannot press what is still faded out.
float EffectiveAlpha(const sk::Node* n) {
    // Group alphas multiply up the parent chain: 0.5 inside a parent of 0.8 gives 0.4, too faint
    // for the 0.9 that PressButton asks for.
    float alpha = 1;
    for (; n; n = n->parent())
        if (const auto* g = n->GetComponent<sk::CanvasGroup>()) alpha *= g->alpha;
    return alpha;
}

sk::Rect ScreenRect() {
    sk::Vec2 s = sk::Engine::Get().screenSize();
    return {0, 0, s.x, s.y};
}

sk::Rect Shrink(sk::Rect r, float by) {
    // A rectangle narrower than both margins together ends with size zero, not a negative one;
    // EmptySpot tests for that.
    return {r.x + by, r.y + by, std::max(0.0f, r.width - 2 * by), std::max(0.0f, r.height - 2 * by)};
}

sk::Rect Intersect(sk::Rect a, sk::Rect b) {
    float x0 = std::max(a.xMin(), b.xMin()), y0 = std::max(a.yMin(), b.yMin());
    float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
    // Rectangles that do not overlap give a size of zero.
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// Where the picture can be seen: between the level controller's view markers, on screen.
sk::Rect ViewRect(const GameManager& gm) {
    sk::Rect screen = ScreenRect();
    const sk::Node* bl = gm.bottomLeft.get();
    const sk::Node* tr = gm.topRight.get();
    if (!bl || !tr) return screen;
    sk::Vec2 a = bl->position().xy(), b = tr->position().xy();
    // Minimum and absolute difference keep the size positive whichever way round the two markers
    // lie.
    return Intersect(screen, {std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)});
}

// The rating dialog is made at run time under the HUD's parent, so it is looked for there.
DialogRate* ShownRateDialog() {
    // This only finds the dialog; whether its button can be pressed yet is left to PressButton.
    GameMenu* menu = GameMenu::Instance();
    sk::Node* parent = menu ? menu->node()->parent() : nullptr;
    if (!parent) return nullptr;
    for (const auto& child : parent->children())
        if (auto* rate = child->GetComponentInChildren<DialogRate>()) return rate;
    return nullptr;
}

bool Live(const Item* it) { return it && !it->isCollected && it->node()->activeInHierarchy(); }

}  // namespace

AutoPlayer::AutoPlayer(Config config) : config_(config), random_(config.seed) {}

sk::InputFrame AutoPlayer::NextFrame(float dt) {
    sk::InputFrame frame;
    MergeInto(frame, dt);
    return frame;
}

// Touches are appended, so those already in the frame stay. The wait runs down only while no
// gesture is playing, which makes a pause asked for along with a gesture start after its last
// touch.
void AutoPlayer::MergeInto(sk::InputFrame& frame, float dt) {
    now_ += dt;
    Observe(dt);
    if (done_) return;
    if (gesture_.empty()) {
        wait_ -= dt;
        if (wait_ <= 0) {
            // Set before Decide, so a decision that finds nothing to do is repeated after 0.25 s
            // and not on the very next frame.
            wait_ = kRelook;
            Decide();
            if (!gesture_.empty()) lastAction_ = now_;
        }
    }
    if (!gesture_.empty())
        for (sk::Touch& t : gesture_.Pop()) frame.touches.push_back(t);
    // The flag is cleared as it is used, so the back key is down for a single frame.
    if (backNext_) {
        frame.backKey = true;
        backNext_ = false;
    }
    // The second condition spaces the reports: a player stuck for a minute logs about every 20 s,
    // not on each frame.
    if (now_ - lastAction_ > 20 && now_ - lastReport_ > 20) {
        lastReport_ = now_;
        sk::LogInfo("autoplay: nothing to do for 20 s; on screen: " + DescribeScreen());
    }
}

std::string AutoPlayer::DescribeScreen() const {
    std::string s;
    auto add = [&s](const std::string& part) { s += (s.empty() ? "" : ", ") + part; };
    if (UIManager* ui = UIManager::Instance()) {
        if (Shown(MainMenu::Instance())) add("home");
        if (Shown(ui->gameMenu.get())) add("HUD");
        if (Shown(ui->smallBox.get())) add("stage reward");
        if (Shown(ui->dialogWin.get())) add("win dialog");
        if (Shown(ui->dialogLose.get())) add("lose dialog");
        if (Shown(ui->dialogBoxOpen.get())) add("box reward");
        if (Shown(ui->pause.get())) add("pause");
        if (ShownRateDialog()) add("rating dialog");
    }
    if (GameManager* gm = GameManager::Instance())
        add("level " + std::to_string(gm->currentLevel) + " group " + std::to_string(gm->currentGroup) + " state " +
            std::to_string(static_cast<int>(gm->gameState)) + (gm->isLoading ? " loading" : ""));
    if (sk::Node* p = pendingButton_.get()) add("about to press " + p->Path());
    return s;
}

// Reads results from the game's state, not from the gestures made, so a win counts however it came
// about. Wins are measured against the count at the first call: a save starting at 12 completed
// levels that now shows 14 has 2 wins.
void AutoPlayer::Observe(float dt) {
    const int complete = DataManager::GetCompleteCount();
    if (!started_) {
        started_ = true;
        baseComplete_ = complete;
    }
    sinceLastWin_ += dt;
    if (complete - baseComplete_ > wins_) {
        wins_ = complete - baseComplete_;
        sinceLastWin_ = 0;
        // The frame number tells whether two runs of a seed kept the same pace of game time.
        sk::LogInfo("autoplay: level won (" + std::to_string(wins_) + " this run, completeCount " +
                    std::to_string(complete) + ", frame " + std::to_string(sk::Engine::Get().time.frameCount) + ")");
    }
    // A find is counted only for the item last aimed at; dropping the target here keeps it from
    // being counted again and lets ChooseTarget pick afresh.
    if (Item* t = target_.get(); t && t->isCollected) {
        ++finds_;
        target_ = nullptr;
    }
    GameManager* gm = GameManager::Instance();
    if (gm && gm->tutorial.get()) sawTutorial_ = true;
    // The tutorial must have been seen before its absence means it was passed; a run that never
    // shows it logs nothing.
    if (gm && sawTutorial_ && !gm->tutorial.get() && !tutorialPassed_) {
        tutorialPassed_ = true;
        sk::LogInfo("autoplay: tutorial passed");
    }
    if (config_.levels > 0 && wins_ >= config_.levels && !done_) {
        // The run ends when the last win dialog offers its play button, so that win's whole
        // sequence (star landed, reports sent) has happened; a dialog that never comes ends
        // it 20 s after the win.
        UIManager* ui = UIManager::Instance();
        sk::Node* play = ui && Shown(ui->dialogWin.get()) ? ui->dialogWin->node()->Find("Content/btnPlay") : nullptr;
        if ((play && play->activeInHierarchy() && EffectiveAlpha(play) >= 0.9f) || sinceLastWin_ > 20) {
            done_ = true;
            sk::LogInfo("autoplay: done after " + std::to_string(wins_) + " wins");
        }
    }
}

// Takes the first thing that applies, and the order matters: a dialog lies over the level, so it
// must be dealt with before the items are considered. With chaos at 0 no random number is drawn
// here, so the later choices of a seed are not shifted.
void AutoPlayer::Decide() {
    if (config_.chaos > 0 && random_.Value() < config_.chaos && Chaos()) return;
    if (HandleDialogs()) return;
    GameManager* gm = GameManager::Instance();
    if (!gm) return;
    if (gm->tutorial.get()) {
        HandleTutorial(*gm);
        return;
    }
    if (gm->currentLevel >= 0 && gm->levelClone.get()) {
        HandleLevel(*gm);
        return;
    }
    if (HandleStranded(*gm)) return;
    HandleHome(*gm);
}

// The HUD is up, but no level is loaded or loading and the home screen is not shown. Neither
// HandleLevel nor HandleHome can act in that state, so HandleStranded leaves it through the HUD's
// home button.
bool AutoPlayer::Stranded() {
    GameManager* gm = GameManager::Instance();
    UIManager* ui = UIManager::Instance();
    return gm && ui && !gm->isLoading && gm->currentLevel < 0 && !gm->tutorial.get() && Shown(ui->gameMenu.get()) &&
           !Shown(MainMenu::Instance());
}

bool AutoPlayer::HandleStranded(GameManager&) {
    UIManager* ui = UIManager::Instance();
    if (!Stranded()) return false;
    return PressButton(ui->gameMenu->node()->Find("Top/Home"), "HUD home (no level loaded)");
}

// True means the button has the player's attention, not that it was tapped: the first call for a
// node only starts the reading pause, and a later call for the same node taps. Callers tell the
// two apart by pendingButton_, which is empty after a tap. False means the button cannot be
// pressed now, so the caller may try something else.
bool AutoPlayer::PressButton(sk::Node* node, const std::string& what) {
    if (!node || !node->activeInHierarchy() || node->IsDestroying()) return false;
    const sk::Button* b = node->GetComponent<sk::Button>();
    if (!b || !b->IsInteractable() || EffectiveAlpha(node) < 0.9f) return false;
    const sk::Vec2 p = node->TransformPoint(node->rect().center());
    if (!ScreenRect().Contains(p)) return false;
    // The tap goes to whatever is topmost at that point, so a covered button is refused. A hit on
    // a child, such as the button's label, still counts.
    sk::Node* hit = sk::EventSystem::RaycastTop(sk::Engine::Get().scenes, p);
    if (!hit || (hit != node && !hit->IsChildOf(node))) return false;
    // A person reads a dialog before pressing: the first sighting only starts that pause.
    if (pendingButton_.get() != node) {
        pendingButton_ = node;
        Wait(random_.Range(0.4f, 1.0f));
        return true;
    }
    pendingButton_ = nullptr;
    sk::LogInfo("autoplay: press " + what + Fmt(" at (%.0f, %.0f)", p.x, p.y));
    Play(AutoGesture::Tap(p, kFirstFinger));
    Wait(0.8f);
    return true;
}

// The paths are in order of preference: the first that PressButton accepts wins, and hidden or
// faded ones are passed over.
bool AutoPlayer::PressFirstOf(sk::Node* dialog, std::initializer_list<const char*> paths, const std::string& what) {
    if (!dialog) return false;
    for (const char* path : paths)
        if (PressButton(dialog->Find(path), what + " " + path)) return true;
    return false;
}

bool AutoPlayer::HandleDialogs() {
    // A press is counted when its tap is made, not at the reading pause before it.
    auto count = [this](int& counter) {
        if (!pendingButton_.get()) ++counter;
        return true;
    };
    // An ad lies over the game's own screens, so its close button is tried before them.
    if (visibleAdClose)
        if (sk::Node* close = visibleAdClose(); close && PressButton(close, "ad close")) return count(adsClosed_);
    UIManager* ui = UIManager::Instance();
    if (!ui) return false;
    if (DialogRate* rate = ShownRateDialog())
        if (PressFirstOf(rate->node(), {"Content/btnClose"}, "rating dialog")) return count(rateClosed_);
    // Screens a careless press opened: closed again, the topmost first.
    if (sk::Node* canvas = ui->mainMenu ? ui->mainMenu->node()->parent() : nullptr) {
        static const std::pair<const char*, const char*> kClose[] = {
            {"Translate", "NoNetWork/btnOk"},       {"DialogContact", "Content/btnClose"},
            {"DialogLanguage", "Content/btnClose"}, {"Settings", "btnBack"},
            {"DialogQuit", "Content/btnClose"},     {"Exit", "Content/btnClose"},
            {"DialogExit", "Content/btnClose"},     {"Pause", "Content/btnContinue"}};
        // Counting down in the condition also copes with an empty list, where an unsigned size
        // minus one would wrap around.
        for (size_t i = canvas->children().size(); i-- > 0;) {
            sk::Node* n = canvas->children()[i].get();
            if (!n->activeInHierarchy() || n->IsDestroying()) continue;
            for (const auto& [name, button] : kClose) {
                if (n->name != name) continue;
                // The settings screen can be active while moved aside; beyond 540 it is taken as
                // closed, and the search goes on with the next sibling.
                if (n->name == "Settings" && n->anchoredPosition.x > 540) break;
                // The translate screen is closed only while its no-network message is switched on.
                if (n->name == "Translate" && !(n->Find("NoNetWork") && n->Find("NoNetWork")->activeSelf())) break;
                // Closing this dialog over an empty HUD would only lead back to the same dead end,
                // so here the exit button is pressed.
                if (n->name == "DialogExit" && Stranded()) {
                    (void)PressFirstOf(n, {"Content/btnExit"}, "leave the empty HUD");
                    return true;
                }
                (void)PressFirstOf(n, {button}, "close");
                // True even if the button could not be pressed yet: the open screen still blocks
                // what lies below, so the player waits for it.
                return true;
            }
        }
    }
    if (Shown(ui->dialogBoxOpen.get()))
        if (PressFirstOf(ui->dialogBoxOpen->node(), {"Content/btnNormal"}, "box reward")) return true;
    // While a dialog is up its buttons may still be coming in: the player waits for them.
    if (Shown(ui->smallBox.get())) {
        // Either button may be the one on offer. The result decides only the tally; the shown
        // dialog ends the decision in both cases.
        if (PressFirstOf(ui->smallBox->node(), {"Content/btnNormal", "Content/btnNormalx100"}, "stage reward"))
            count(rewards_);
        return true;
    }
    if (Shown(ui->dialogLose.get())) {
        if (PressFirstOf(ui->dialogLose->node(), {"Content/btnRetry"}, "lose dialog")) count(retries_);
        return true;
    }
    if (Shown(ui->dialogWin.get())) {
        PressFirstOf(ui->dialogWin->node(), {"Content/btnPlay"}, "win dialog");
        return true;
    }
    return false;
}

bool AutoPlayer::HandleHome(GameManager& gm) {
    MainMenu* home = MainMenu::Instance();
    // A level that is loading or already chosen means play was pressed, so it is not pressed
    // again.
    if (!Shown(home) || gm.isLoading || gm.currentLevel >= 0) return false;
    return PressButton(home->node()->Find("btnPlay"), "home play");
}

// Tells whether a touch at this point would land on the picture. A HUD element or overlay above it
// is hit first and makes this false.
bool AutoPlayer::OnLevel(GameManager& gm, sk::Vec2 p) const {
    const sk::Node* level = gm.levelClone.get();
    if (!level || !ScreenRect().Contains(p)) return false;
    sk::Node* hit = sk::EventSystem::RaycastTop(sk::Engine::Get().scenes, p);
    return hit && (hit == level || hit->IsChildOf(level));
}

Item* AutoPlayer::ChooseTarget(GameManager& gm) {
    // The current target is kept while it can still be pressed; otherwise panning would change
    // which item is nearest and the player would switch back and forth.
    if (Item* t = target_.get(); Live(t) && gm.ItemCanPress(*t)) return t;
    const sk::Rect view = ViewRect(gm);
    const sk::Vec2 centre = view.center();
    Item* best = nullptr;
    float bestCost = 0;
    for (const auto& ref : gm.items) {
        Item* it = ref.get();
        if (!Live(it) || !gm.ItemCanPress(*it)) continue;
        // Eyes go first to what is on screen, then to the nearest of the rest.
        sk::Vec2 at = it->node()->position().xy();
        // The surcharge ranks items in view first: one in view 900 px from the centre costs 900,
        // one out of view at 300 px costs 10300.
        float cost = (at - centre).Length() + (view.Contains(at) ? 0.0f : 10000.0f);
        if (!best || cost < bestCost) {
            best = it;
            bestCost = cost;
        }
    }
    return best;
}

// Looks for a point inside the item's hit box that is in view and not covered. Up to 25 points are
// tried, and the first one found is taken. On failure the output is left untouched, which the
// first tutorial step relies on.
bool AutoPlayer::ReachablePoint(GameManager& gm, Item& item, sk::Vec2& out) {
    const sk::Rect view = Shrink(ViewRect(gm), kEdgeMargin);
    const sk::Rect box = item.GetRect();
    const sk::Node* n = item.node();
    // The centre first, then a grid over the inner part of the hit box.
    static constexpr float kFractions[] = {0.5f, 0.3f, 0.7f, 0.15f, 0.85f};
    for (float fy : kFractions)
        for (float fx : kFractions) {
            // The fractions apply in the item's own space; the transform then brings in its
            // position and the picture's zoom.
            sk::Vec2 p = n->TransformPoint({box.x + box.width * fx, box.y + box.height * fy});
            if (view.Contains(p) && OnLevel(gm, p)) {
                out = p;
                return true;
            }
        }
    return false;
}

// Picks a point for a deliberate miss: on the picture but in no live item's hit box. It gives up
// after 40 random tries, or at once if the view is too small, and the caller then plays on without
// a miss.
bool AutoPlayer::EmptySpot(GameManager& gm, sk::Vec2& out) {
    const sk::Rect view = Shrink(ViewRect(gm), 80);
    if (view.width <= 0 || view.height <= 0) return false;
    for (int attempt = 0; attempt < 40; ++attempt) {
        sk::Vec2 p{view.x + random_.Range(0.0f, view.width), view.y + random_.Range(0.0f, view.height)};
        if (!OnLevel(gm, p)) continue;
        bool onItem = false;
        for (const auto& ref : gm.items) {
            const Item* it = ref.get();
            // The point is taken into the item's space, because the hit box is given there and not
            // in screen pixels.
            if (Live(it) && it->GetRect().Contains(it->node()->InverseTransformPoint(p))) {
                onItem = true;
                break;
            }
        }
        if (!onItem) {
            out = p;
            return true;
        }
    }
    return false;
}

void AutoPlayer::PanToward(GameManager& gm, sk::Vec2 itemPoint) {
    const sk::Rect view = Shrink(ViewRect(gm), 100);
    // The picture follows the finger, so the drag runs from the item towards the view's centre. An
    // item 900 px to the right gives a delta of -900, capped to -450; the finger then goes from
    // 225 right of the centre to 225 left of it.
    sk::Vec2 delta = view.center() - itemPoint;
    if (float len = delta.Length(); len > kMaxPan) delta = delta * (kMaxPan / len);
    sk::Vec2 from = view.center() - delta * 0.5f;
    // If that drag would start off the picture or end outside the view, random starts are tried
    // with the same delta. After 20 tries the last one is used as it is.
    for (int attempt = 0; attempt < 20 && !(OnLevel(gm, from) && view.Contains(from + delta)); ++attempt)
        from = {view.x + random_.Range(0.0f, view.width), view.y + random_.Range(0.0f, view.height)};
    Play(AutoGesture::Drag(from, from + delta, 15, kFirstFinger));
    Wait(0.3f);
}

// One decision for the current item, in this order: think, perhaps miss on purpose, perhaps buy a
// hint, tap, and if no point can be reached, zoom or pan. Each branch that acts returns, so a
// single gesture is queued at a time.
void AutoPlayer::HandleLevel(GameManager& gm) {
    if (gm.gameState != GameState::GAME_PLAY || gm.CanNotTouch() || !Shown(GameMenu::Instance())) return;
    Item* item = ChooseTarget(gm);
    if (!item) return;
    if (item != target_.get()) {
        // A new item gets its own thinking pause and a fresh count of failed attempts.
        target_ = item;
        thinking_ = false;
        panTries_ = 0;
    }
    // The flag stays set through pans and zooms, so the pause comes once per item and not before
    // each attempt to reach it.
    if (!thinking_) {
        thinking_ = true;
        Wait(Delay());
        return;
    }
    if (random_.Value() < config_.missRate) {
        if (sk::Vec2 p; EmptySpot(gm, p)) {
            ++misses_;
            // After a miss the player thinks again before going for the item.
            thinking_ = false;
            sk::LogInfo("autoplay: miss" + Fmt(" at (%.0f, %.0f)", p.x, p.y));
            Play(AutoGesture::Tap(p, kFirstFinger));
            Wait(0.3f);
            return;
        }
    }
    GameMenu* menu = GameMenu::Instance();
    // Once more than eight attempts to reach the item have failed, the hint is wanted whatever the
    // coins, so an item that cannot be brought into reach does not hold up the run for good.
    const bool wantHint = (random_.Value() < config_.hintRate && DataManager::GetCoin() >= kMagnifierPrice) ||
                          panTries_ > 8;
    if (wantHint && gm.CanPressAd() && PressButton(menu->node()->Find("Mag"), "magnifier")) {
        // A button still pending means only the reading pause has begun; the hint is counted when
        // the tap is made.
        if (!pendingButton_.get()) {
            ++hints_;
            panTries_ = 0;
            Wait(2.0f);  // the glide onto the marked item takes about 1.4 s
        }
        return;
    }
    if (sk::Vec2 p; ReachablePoint(gm, *item, p)) {
        sk::LogInfo("autoplay: tap item " + std::to_string(item->group) + "_" + std::to_string(item->indexInGroup) +
                    Fmt(" at (%.0f, %.0f)", p.x, p.y));
        Play(AutoGesture::Tap(p, kFirstFinger));
        Wait(0.3f);
        return;
    }
    // Counts attempts that found no reachable point. From the fifth on, zooming is preferred until
    // the picture's scale reaches 2; before that, and after it, the picture is panned.
    ++panTries_;
    sk::Node* picture = gm.Picture();
    // Items under the HUD's edges come out with a closer view: zoom in, then pan.
    if (panTries_ > 4 && picture && picture->localScale.x < 2.0f) {
        sk::Vec2 centre = Shrink(ViewRect(gm), 100).center();
        if (OnLevel(gm, centre)) {
            Play(AutoGesture::Pinch(centre, 200, 450, 12, kFirstFinger));
            Wait(0.3f);
            return;
        }
    }
    PanToward(gm, item->node()->position().xy());
}

// Performs the gesture each tutorial step asks for, once per step. The step number and time are
// noted when acting; if the same step is still current 4 s later, the note is cleared and the
// gesture repeated.
void AutoPlayer::HandleTutorial(GameManager& gm) {
    Tutorial& tut = *gm.tutorial.get();
    const int step = tut.currentStep;
    if (step == tutorialStepDone_) {
        // The step moves on by itself once the gesture was seen; a gesture the game missed
        // (a picture still gliding, an overlay fading) is made again.
        if (now_ - tutorialActedAt_ < 4.0) return;
        tutorialStepDone_ = 0;
    }
    if (gm.gameState != GameState::GAME_PLAY) return;
    const sk::Rect view = Shrink(ViewRect(gm), 100);
    const sk::Vec2 centre = view.center();
    auto acted = [&](const char* what) {
        tutorialStepDone_ = step;
        tutorialActedAt_ = now_;
        sk::LogInfo(std::string("autoplay: tutorial step ") + std::to_string(step) + ": " + what);
    };
    Item* item = ChooseTarget(gm);
    // The first tutorial item is looked up by its node name and, while it can be pressed,
    // overrides the usual choice.
    for (const auto& ref : gm.items)
        if (Item* it = ref.get(); Live(it) && gm.ItemCanPress(*it) && it->node()->name == "cleanup_1_1_1_prop") item = it;
    switch (step) {
        case 1: {
            if (!item) return;
            if (!thinking_) {
                thinking_ = true;
                Wait(Delay());
                return;
            }
            // Cleared so that a repeat of this step pauses again and the first level item gets its
            // own pause.
            thinking_ = false;
            // This position is the fallback: if ReachablePoint finds nothing, it remains in p and
            // is tapped as long as it is on screen.
            sk::Vec2 p = item->node()->position().xy();
            if (!ReachablePoint(gm, *item, p) && !ScreenRect().Contains(p)) return;
            // Makes this the current target, so Observe counts the find once it is collected.
            target_ = item;
            Play(AutoGesture::Tap(p, kFirstFinger));
            acted("tap the spotlighted item");
            return;
        }
        case 2:
            Play(AutoGesture::Pinch(centre, 200, 420, 14, kFirstFinger));
            acted("pinch to zoom");
            return;
        case 3: {
            // The drag is centred on the view: with 300 it goes from 150 left of the centre to 150
            // right of it, and with -300 the other way.
            sk::Vec2 delta{random_.Value() < 0.5f ? -300.0f : 300.0f, 0};
            Play(AutoGesture::Drag(centre - delta * 0.5f, centre + delta * 0.5f, 20, kFirstFinger));
            acted("drag to pan");
            return;
        }
        default:
            // Anywhere: the press that ends the tutorial is no tap on the level.
            Play(AutoGesture::Tap(centre, kFirstFinger));
            acted("press to play");
            return;
    }
}
