#pragma once
// What the game asks of advertising: an interstitial between levels, a rewarded video, the
// banner. AdsManager is the game's; a test or a tool may stand another in for it, which then
// takes every request until it is withdrawn.
#include <functional>

class Advertising {
public:
    // `done` runs once, when the interstitial is over or at once when none may show.
    virtual void ShowInterstitial(std::function<void()> done) = 0;
    // Without a video to show neither callback runs.
    virtual void ShowRewarded(std::function<void()> onClose, std::function<void()> onReward) = 0;
    virtual void ShowBanner() = 0;
    // Whether ShowRewarded would show a video (and so answer).
    [[nodiscard]] virtual bool IsRewardedReady() = 0;

    // The one in use: the stand-in when one is set, else the ads manager, else null.
    [[nodiscard]] static Advertising* Current();
    // Sets (or, with null, withdraws) the stand-in. It must outlive its standing in.
    static void StandIn(Advertising* standIn);

protected:
    ~Advertising() = default;
};
