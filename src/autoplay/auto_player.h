#pragma once
// A built-in player that plays like a person: it looks at what the game shows (the home
// screen, the level's target strip, the dialogs, the tutorial) and answers with real finger
// input, one InputFrame per frame, so it plays the same headless and in a window. It taps
// listed items after human delays, pans the picture to reach items out of view, misses
// now and then, uses the magnifier sometimes, claims stage rewards, goes on from the win
// dialog, closes the rating dialog, retries a lost level and passes the tutorial.
//
// Call NextFrame before every engine step with that frame's time; it reads the state the
// previous frame left.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

#include "autoplay/gesture.h"
#include "platform/core/object.h"
#include "platform/core/random.h"
#include "platform/input/pointer.h"

namespace sk {
class Node;
class Button;
}  // namespace sk
class GameManager;
class Item;

class AutoPlayer {
public:
    struct Config {
        uint64_t seed = 1;
        double missRate = 0.1;    // share of item taps that go to an empty spot instead
        double hintRate = 0.08;   // chance, per find, of asking the magnifier when it is paid in coins
        int levels = 0;           // wins after which the player is done; 0: never done
        float minDelay = 0.6f;    // s before a find, drawn uniformly
        float maxDelay = 2.5f;
        // Chance, per decision, of doing what a careless person does instead (0: never):
        // pressing any shown button, faded or not, tapping anywhere, double taps, drags and
        // pinches, back, home, pause, the mascot, settings and the language list.
        double chaos = 0;
    };

    explicit AutoPlayer(Config config);

    // This frame's input (touches in screen pixels).
    [[nodiscard]] sk::InputFrame NextFrame(float dt);
    // Adds this frame's touches to a frame that already holds the device's own input; the
    // player's fingers use ids of their own.
    void MergeInto(sk::InputFrame& frame, float dt);

    // The close button of a visible full-screen test ad, when the front end draws one.
    std::function<sk::Node*()> visibleAdClose;

    [[nodiscard]] bool done() const { return done_; }
    [[nodiscard]] int wins() const { return wins_; }
    [[nodiscard]] int finds() const { return finds_; }
    [[nodiscard]] int misses() const { return misses_; }
    [[nodiscard]] int hints() const { return hints_; }
    [[nodiscard]] int retries() const { return retries_; }
    [[nodiscard]] int rewardsClaimed() const { return rewards_; }
    [[nodiscard]] int rateDialogsClosed() const { return rateClosed_; }
    [[nodiscard]] int adsClosed() const { return adsClosed_; }
    [[nodiscard]] bool tutorialPassed() const { return tutorialPassed_; }
    [[nodiscard]] int chaosActs() const { return chaosActs_; }

    // First finger id of the player's touches (above any a device reports).
    static constexpr int kFirstFinger = 100;

private:
    void Observe(float dt);
    void Decide();
    // One careless act (autoplay/chaos.cpp); false when there was nothing to do.
    bool Chaos();
    [[nodiscard]] std::string DescribeScreen() const;
    // Taps a button that a person could press now (shown, opaque, topmost at its centre);
    // the first sighting only starts a reading pause. False when it cannot be pressed.
    bool PressButton(sk::Node* button, const std::string& what);
    bool PressFirstOf(sk::Node* dialog, std::initializer_list<const char*> paths, const std::string& what);
    bool HandleDialogs();
    void HandleTutorial(GameManager& gm);
    void HandleLevel(GameManager& gm);
    bool HandleHome(GameManager& gm);
    // Left on the HUD with no level (the next level could not be had): back home, as a
    // person would, through the HUD's home button and the leave confirmation.
    bool HandleStranded(GameManager& gm);
    [[nodiscard]] static bool Stranded();
    Item* ChooseTarget(GameManager& gm);
    // A point of the item's hit box that a finger can reach; false when none on screen.
    bool ReachablePoint(GameManager& gm, Item& item, sk::Vec2& out);
    bool EmptySpot(GameManager& gm, sk::Vec2& out);
    void PanToward(GameManager& gm, sk::Vec2 itemPoint);
    bool OnLevel(GameManager& gm, sk::Vec2 p) const;
    void Wait(float seconds) { wait_ = seconds; }
    void Play(AutoGesture g) { gesture_ = std::move(g); }
    float Delay() { return random_.Range(config_.minDelay, config_.maxDelay); }

    Config config_;
    sk::Random random_;
    AutoGesture gesture_;
    float wait_ = 0.5f;        // s until the next look at the screen
    bool started_ = false;
    int baseComplete_ = 0;     // completed levels stored when the player started
    int wins_ = 0;
    float sinceLastWin_ = 0;   // s since the win count last grew
    bool done_ = false;
    int finds_ = 0, misses_ = 0, hints_ = 0, retries_ = 0, rewards_ = 0, rateClosed_ = 0, adsClosed_ = 0;
    bool tutorialPassed_ = false;
    bool sawTutorial_ = false;
    int tutorialStepDone_ = 0;   // last tutorial step the player answered
    double tutorialActedAt_ = 0; // s of play when it answered
    double now_ = 0;             // s of play since the player started
    double lastAction_ = 0;      // s of play at the last gesture started
    double lastReport_ = 0;      // s of play at the last "nothing to do" line
    bool thinking_ = false;      // the find delay for target_ has been waited
    sk::Ref<Item> target_;       // item being looked for
    sk::Ref<sk::Node> pendingButton_;  // button seen and about to be pressed
    int panTries_ = 0;           // pans made toward target_ without reaching it
    bool backNext_ = false;      // the next frame presses back
    int chaosActs_ = 0;
};
