#pragma once
// Pan and zoom of the level picture: one-finger drags with a short follow glide, two-finger
// pinches with a zoom glide, the edge limits against the view's limit markers, and the
// recognition of a short still press as a tap. Added by the level set-up to the picture
// element. Positions are world positions (screen pixels); scales the picture's own.
#include "platform/core/math.h"
#include "platform/scene/node.h"

class LevelMoveController : public sk::ComponentT<LevelMoveController> {
public:
    static constexpr float kTapSlop = 5;         // px between press and release
    static constexpr float kFollowTime = 0.02f;  // s, follow glide of a drag step
    static constexpr float kScaleTime = 0.05f;   // s, zoom glide
    static constexpr float kPinchGain = 0.002f;  // scale per px of finger spread
    static constexpr float kMinScale = 0.5f;
    static constexpr float kMaxScale = 2.5f;

    float lashLength = 0;
    bool isDraging = false;
    bool hasScrolled = false;
    sk::Ref<sk::Node> bottomLeft;  // the picture's own corner markers
    sk::Ref<sk::Node> topRight;
    sk::Ref<sk::Node> rectTransform;
    float aTime = 0;
    float a = 1;
    sk::Vec3 oldPos;
    sk::Vec3 newPos;
    bool hasSaled = false;
    float scaleA = 1;
    sk::Vec2 scrollCenter;
    float fromScale = 0;
    float toScale = 0;

    void Move(sk::Vec2 delta, bool quick);
    void Scroll(sk::Vec2 center, float destScroll);
    void Scroll2(sk::Vec2 center, float scaleDelta);
    void AutoHorizontal();
    void UpdateFolllow(float dt);
    void UpdateScale(float dt);

    [[nodiscard]] unsigned PointerEvents() const override;
    void OnPointerDown(sk::PointerEventData& e) override;
    void OnPointerUp(sk::PointerEventData& e) override;
    void OnBeginDrag(sk::PointerEventData& e) override;
    void OnDrag(sk::PointerEventData& e) override;
    void OnEndDrag(sk::PointerEventData& e) override;

    void RemapReferences(const sk::CloneMap& m) override;

protected:
    void Awake() override;
    void Start() override;
    void Update(float dt) override;

private:
    // The press that ended the tutorial ("tap anywhere to start playing") is spent on it: its
    // release is no tap on the level.
    bool pressEndedTutorial_ = false;
    void RealMove(sk::Vec2 delta);
    void RealMoveQuick(sk::Vec2 delta);
    void Pinch();
    [[nodiscard]] bool Refused() const;
    [[nodiscard]] float Scale() const;
    [[nodiscard]] sk::Node* Picture() const { return node(); }
    void Shift(sk::Vec2 d);
};
