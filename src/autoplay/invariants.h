#pragma once
// The game's rules that hold after every frame, however the game is played: the screens agree
// with the game state, hearts, coins, stars and the unlocked level stay within their rules, a
// lost level is never left hanging, and no routine or tween outlives its owner. The chaos
// player's runs check them after every frame, and so does the tests' whole-game fixture.
//
// Rules about change (coins, stars, the unlocked level) compare one frame with the one before:
// Begin() takes the values a frame starts from (a test may have set some directly before it),
// Check() the state it ended in.
#include <string>

class Invariants {
public:
    // The values the next frame is compared with.
    void Begin();
    // The first broken rule after a frame of `dt` game seconds, as "<rule>: <what was seen>";
    // empty when every rule holds.
    [[nodiscard]] std::string Check(float dt);

private:
    struct Values {
        bool known = false;
        int coin = 0;
        int ledger = 0;         // stars in the box + stars spent on opened boxes - levels won
        int unlocked = 1;
        int magUseCount = 0;
        int level = -1;
        bool rewardClaimed = false;  // the stage reward's claim has been made
        bool boxOpenShown = false;
    };
    [[nodiscard]] static Values Read();
    [[nodiscard]] std::string Screens() const;
    [[nodiscard]] std::string Ledgers(const Values& now) const;

    Values before_;
    float lostFor_ = 0;  // s the running level has been lost
};
