/*
 * Turns pointer and touch input into moves and scaling of the level picture, and passes a still
 * press on as an item click. A drag step sets a target position in RealMove, and Update glides
 * towards it; a pinch changes a target scale in Scroll2, and UpdateScale feeds the steps to
 * Scroll. Limits come from comparing two corner markers on the picture with the GameManager's two.
 * A running tutorial lets zooming through only in its step 2 and dragging only in step 3.
 */
#include "core/level_move_controller.h"

#include "core/game_manager.h"
#include "core/tutorial.h"
#include "platform/engine/engine.h"
#include "platform/input/pointer.h"

namespace {
sk::Node* Marker(sk::Node* picture, const char* name, sk::Vec2 anchor) {
    // Reuses a marker that is already there, so a copied picture gets no duplicates. Having no
    // size and a fixed anchor, the marker stays on its corner while the picture moves and scales.
    if (sk::Node* existing = picture->FindChild(name)) return existing;
    sk::Node* m = picture->CreateChild(name);
    m->anchorMin = anchor;
    m->anchorMax = anchor;
    m->anchoredPosition = {0, 0};
    m->sizeDelta = {0, 0};
    return m;
}

Tutorial* RunningTutorial() {
    GameManager* gm = GameManager::Instance();
    return gm ? gm->tutorial.get() : nullptr;
}

int TouchCount() { return sk::Engine::Get().events.touchCount(); }
}  // namespace

void LevelMoveController::Awake() {
    rectTransform = node();
    bottomLeft = Marker(node(), "bottomLeft", {0, 0});
    topRight = Marker(node(), "topRight", {1, 1});
}

// Scroll2 adds to toScale, so it has to start from the real scale and not from 0.
void LevelMoveController::Start() { toScale = Scale(); }

void LevelMoveController::RemapReferences(const sk::CloneMap& m) {
    m.Remap(bottomLeft);
    m.Remap(topRight);
    m.Remap(rectTransform);
}

unsigned LevelMoveController::PointerEvents() const {
    return sk::kPointerDown | sk::kPointerUp | sk::kBeginDrag | sk::kDrag | sk::kEndDrag;
}

float LevelMoveController::Scale() const { return node()->localScale.x; }

bool LevelMoveController::Refused() const {
    GameManager* gm = GameManager::Instance();
    // Only the picture of the level being played moves (not a copy made for the win dialog).
    return !gm || gm->Picture() != node() || gm->CanNotTouch();
}

void LevelMoveController::Shift(sk::Vec2 d) {
    sk::Vec3 p = node()->position();
    node()->SetPosition({p.x + d.x, p.y + d.y, p.z});
}

void LevelMoveController::Update(float dt) {
    // The follow glide sets an absolute position, so it goes before the zoom; the other way round
    // it would overwrite the zoom's shift in the same frame.
    UpdateFolllow(dt);
    UpdateScale(dt);
    Pinch();
}

void LevelMoveController::UpdateFolllow(float dt) {
    if (a >= 1) return;
    // With aTime at 0.02 s, a 0.016 s frame takes the picture 80 % of the way and the next one
    // completes it. aTime is 0 until RealMove sets it, but `a` starts at 1, so the return above
    // prevents a division by zero.
    a += dt / aTime;
    node()->SetPosition(oldPos + (newPos - oldPos) * sk::Clamp01(a));
}

void LevelMoveController::UpdateScale(float dt) {
    if (scaleA >= 1) return;
    scaleA += dt / kScaleTime;
    Scroll(scrollCenter, fromScale + (toScale - fromScale) * sk::Clamp01(scaleA));
    // Scroll may have clamped or refused the step. Taking the scale really reached keeps the next
    // pinch from building on a target that was never applied.
    if (scaleA >= 1) toScale = Scale();
}

void LevelMoveController::Pinch() {
    const auto& events = sk::Engine::Get().events;
    if (events.touchCount() != 2) return;
    const sk::Touch& t0 = events.GetTouch(0);
    const sk::Touch& t1 = events.GetTouch(1);
    const sk::Vec2 centre = (t0.rawPosition + t1.rawPosition) * 0.5f;
    const float d = sk::Vec2::Distance(t0.position, t1.position);
    if (t0.phase == sk::TouchPhase::Began || t1.phase == sk::TouchPhase::Began) {
        // A finger that has just landed sets the base length; otherwise the first move would be
        // measured against an older pinch and the scale would jump.
        lashLength = d;
        toScale = Scale();
    } else if (t0.phase == sk::TouchPhase::Moved || t1.phase == sk::TouchPhase::Moved) {
        // Example: fingers spreading from 300 to 350 px add 50 * 0.002 = 0.1 to the target scale.
        Scroll2(centre, (d - lashLength) * kPinchGain);
        lashLength = d;
    }
}

void LevelMoveController::Scroll2(sk::Vec2 center, float scaleDelta) {
    scrollCenter = center;
    scaleA = 0;
    // The glide restarts from the present scale while toScale keeps adding up, so steps that
    // arrive during a glide are not lost.
    fromScale = Scale();
    toScale += scaleDelta;
}

void LevelMoveController::Scroll(sk::Vec2 center, float destScroll) {
    if (Refused()) return;
    if (Tutorial* t = RunningTutorial(); t && t->currentStep != 2) return;
    // OnDrag ignores moves from here until the next OnBeginDrag, so a finger left down after a
    // pinch does not pull the picture along.
    hasSaled = true;
    sk::Node* pic = node();
    center.y = sk::Clamp(center.y, bottomLeft->position().y, topRight->position().y);
    // Takes the picture's local point under the centre before the scale changes; the Shift below
    // brings that same point back under the centre.
    const sk::Vec2 anchor = pic->InverseTransformPoint(center);
    // A scale that is too small is raised, but one that is too large drops the step: 0.4 is
    // applied as 0.5, while 2.6 changes nothing.
    float s = destScroll < kMinScale ? kMinScale : destScroll;
    if (s > kMaxScale) return;
    pic->SetUniformScale(s);
    hasScrolled = true;
    Shift(center - pic->TransformPoint(anchor));
    AutoHorizontal();
}

void LevelMoveController::AutoHorizontal() {
    GameManager* gm = GameManager::Instance();
    if (!gm || !gm->bottomLeft || !gm->topRight) return;
    const float left = bottomLeft->position().x - gm->bottomLeft->position().x;
    if (left > 0) Shift({-left, 0});
    // Read after the left shift, so the right edge has the last word. With a view from 0 to 1000,
    // a picture from 100 to 900 first moves to 0 to 800 and then ends at 200 to 1000.
    const float right = topRight->position().x - gm->topRight->position().x;
    if (right <= 0) Shift({-right, 0});
}

void LevelMoveController::Move(sk::Vec2 delta, bool quick) {
    if (Refused()) return;
    if (Tutorial* t = RunningTutorial(); t && t->currentStep != 3) return;
    if (quick)
        RealMoveQuick(delta);
    else
        RealMove(delta);
}

void LevelMoveController::RealMove(sk::Vec2 delta) {
    GameManager* gm = GameManager::Instance();
    sk::Node* pic = node();
    aTime = kFollowTime;
    a = 0;
    oldPos = pic->position();
    // Puts the picture at the target for a moment so that its markers can be checked there. The
    // delta is added to newPos, not to the present position, so steps that arrive during a glide
    // add up.
    pic->SetPosition(newPos + sk::Vec3(delta.x, delta.y, 0));
    if (gm && gm->bottomLeft && gm->topRight) {
        const sk::Vec2 viewMin = gm->bottomLeft->position().xy();
        const sk::Vec2 viewMax = gm->topRight->position().xy();
        // Functions rather than stored values, because each Shift moves the markers.
        auto ownMin = [this] { return bottomLeft->position().xy(); };
        auto ownMax = [this] { return topRight->position().xy(); };
        if (delta.x > 0 && ownMin().x > viewMin.x) Shift({viewMin.x - ownMin().x, 0});
        if (delta.x < 0 && ownMax().x < viewMax.x) Shift({viewMax.x - ownMax().x, 0});
        if (delta.y != 0) {
            // At levelScale or above, the trailing edge may not come inside the view; below it,
            // the leading edge may not leave the view.
            if (Scale() >= gm->levelScale) {
                if (delta.y > 0 && ownMin().y > viewMin.y) Shift({0, viewMin.y - ownMin().y});
                if (delta.y < 0 && ownMax().y < viewMax.y) Shift({0, viewMax.y - ownMax().y});
            } else {
                if (delta.y > 0 && ownMax().y > viewMax.y) Shift({0, viewMax.y - ownMax().y});
                if (delta.y < 0 && ownMin().y < viewMin.y) Shift({0, viewMin.y - ownMin().y});
            }
        }
    }
    newPos = pic->position();
    // Back to the start, from where UpdateFolllow glides to newPos.
    pic->SetPosition(oldPos);
}

void LevelMoveController::RealMoveQuick(sk::Vec2 delta) {
    GameManager* gm = GameManager::Instance();
    if (!gm || !gm->bottomLeft || !gm->topRight) return;
    const sk::Vec2 viewMin = gm->bottomLeft->position().xy();
    const sk::Vec2 viewMax = gm->topRight->position().xy();
    const sk::Vec2 ownMin = bottomLeft->position().xy();
    const sk::Vec2 ownMax = topRight->position().xy();
    float dx = 0, dy = 0;
    // A step that would reach the limit is dropped for that axis, not shortened: with the
    // picture's left at -30 and the view's at 0, a delta of 20 is taken and one of 30 is not.
    if (delta.x > 0 && ownMin.x + delta.x < viewMin.x) dx = delta.x;
    if (delta.x < 0 && ownMax.x + delta.x > viewMax.x) dx = delta.x;
    if (Scale() > gm->levelScale) {
        if (delta.y > 0 && ownMin.y + delta.y < viewMin.y) dy = delta.y;
        if (delta.y < 0 && ownMax.y + delta.y > viewMax.y) dy = delta.y;
    } else {
        if (delta.y > 0 && ownMax.y + delta.y < viewMax.y) dy = delta.y;
        if (delta.y < 0 && ownMin.y + delta.y > viewMin.y) dy = delta.y;
    }
    const sk::Vec3 p = node()->position();
    node()->SetPosition({p.x + dx, p.y + dy, 0});
}

void LevelMoveController::OnPointerDown(sk::PointerEventData&) {
    hasScrolled = false;
    pressEndedTutorial_ = false;
    if (Tutorial* t = RunningTutorial(); t && t->currentStep == 4) {
        t->OnTouch();
        pressEndedTutorial_ = true;
    }
}

void LevelMoveController::OnPointerUp(sk::PointerEventData& e) {
    const int touches = TouchCount();
    GameManager* gm = GameManager::Instance();
    const bool spent = pressEndedTutorial_;
    pressEndedTutorial_ = false;
    // A click needs the played picture, no drag, little travel, no zoom since the press and a
    // press the tutorial has not used. A touch count of 0 also passes, so a pointer without
    // touches can click.
    if (gm && gm->Picture() == node() && !isDraging && sk::Vec2::Distance(e.position, e.pressPosition) <= kTapSlop &&
        !hasScrolled && touches <= 1 && !spent)
        gm->CheckItemClick(e);
    if (touches == 2 && hasScrolled)
        if (Tutorial* t = RunningTutorial(); t && t->currentStep == 2) t->Next();
}

void LevelMoveController::OnBeginDrag(sk::PointerEventData&) {
    hasSaled = false;
    isDraging = true;
    oldPos = node()->position();
    // RealMove adds to newPos; a value left from an earlier drag would make the picture jump back,
    // for instance after a zoom in between.
    newPos = oldPos;
}

void LevelMoveController::OnDrag(sk::PointerEventData& e) {
    GameManager* gm = GameManager::Instance();
    if (gm && gm->gameState == GameState::GAME_PLAY && TouchCount() != 2 && !hasSaled) Move(e.delta, false);
}

void LevelMoveController::OnEndDrag(sk::PointerEventData&) {
    isDraging = false;
    if (TouchCount() == 1 && !hasScrolled)
        if (Tutorial* t = RunningTutorial(); t && t->currentStep == 3) t->SetStep3Moved();
    if (GameManager* gm = GameManager::Instance()) gm->AddDragCount();
}
