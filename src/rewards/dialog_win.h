#pragma once
// The win dialog: the won level's picture shrinks into a frame, a big star rises from it and
// lands in the star box, the box's bar advances by one star, and Home or Play leads on.
// A box needs 3 stars the first time, then 5 for each of the next three; the cycle of four
// repeats. A full box plays "show_reward" 1 s after the landing; the dialog pays no coins.
// The animator's clips "show", "show_reward" and "resetBox" call the key-frame operations
// below by name (see the prefab). Fields are bound by path under "Content" at Awake.
#include <array>
#include <vector>

#include "data/star_box.h"
#include "i18n/local_target.h"
#include "platform/routine/routine.h"
#include "platform/routine/scheduler.h"
#include "platform/scene/graphics.h"

namespace sk {
class Animator;
}
class BoxProgress;

class DialogWin : public sk::ComponentT<DialogWin, Translatable> {
public:
    static constexpr int kSparklePool = 3;
    static constexpr float kShotScale = 0.41f;

    sk::Ref<sk::Node> screenShotRoot;
    sk::Ref<sk::Image> frame;
    sk::Ref<sk::Node> moveAbleRect;
    sk::Ref<sk::Animator> animator;
    sk::Ref<sk::Node> nextLevelItemTemplate;
    sk::Ref<sk::Text> lbPlay;
    sk::Ref<sk::Text> lbCoin;
    sk::Ref<sk::Button> btnHome;
    sk::Ref<sk::Button> btnPlay;
    sk::Ref<BoxProgress> boxProgress;
    sk::Ref<sk::Node> boxCenter;
    sk::Ref<sk::Node> winStar;
    sk::Ref<sk::Node> subBoxRoot;
    sk::Ref<sk::Image> boxBGCircleLoop;
    sk::Ref<sk::Node> boxVFX;
    sk::Ref<sk::Node> vfxRoot;
    sk::RoutineHandle circleLoop;
    std::vector<sk::Ref<sk::Node>> vfxsToClear;
    std::array<int, 4> boxNeedStarArr = StarBox::kNeedStars;
    // The picture handed over by the win flow (the latest one; destroyed with the next).
    sk::Ref<sk::Node> screenShot;

    void SetScreenShot(sk::Node* shot);
    void Show();
    void SyncCoin();
    void ResetBox();
    void OnHomePressed();
    void OnPlayPressed();
    // Key-frame operations of the animation clips.
    void HideBoxVFX();
    void EnableBoxVFX();
    void PlayResetBox();
    void PlayBoxOpen();
    void PlayBoxFly();
    void SetBtnPlayActive();
    void FadeInBtnPlay();
    void RefreshLanguage() override;
    // Stars needed by the box after `boxOpenCount` opened boxes.
    [[nodiscard]] int NeedStars(int boxOpenCount) const;
    void Bind();

    void RemapReferences(const sk::CloneMap& m) override;

protected:
    void Awake() override { Bind(); }

private:
    void SyncBoxOld();
    void ShowStar(sk::Node* shot);
    void Land();
    void Progress();
    void ShakeBox();
    void StarSparkle(sk::Vec3 at);
    void ClearVfx();
    void ReleaseSparkles();
    void SetPlayLabel();
    [[nodiscard]] sk::CanvasGroup* PlayGroup() const;
    sk::Routine CircleLoop();

    bool bound_ = false;
};
