#pragma once
// The first-level tutorial: 1 find the item in the spotlight, 2 zoom with two fingers, 3 pan
// with one finger, 4 tap to play. The level controller and the picture's pan/zoom controller
// move it on (Next, SetStep3Moved, OnTouch) and, while it runs, let through only the gesture
// of the step shown. Finish stores the tutorial as done and flies its mascot into the HUD.
//
// Authored layout ("Tutorial" resource): Step1 (with Step1/hole), Step2, Step3 (with
// Step3/Step3_1 holding the arrows Arrow0 and Arrow1), Step4 (with a CanvasGroup) and Dog.
// A bare node without children runs the same steps with nothing to show.
#include <array>

#include "platform/routine/routine.h"
#include "platform/routine/scheduler.h"
#include "platform/scene/node.h"
#include "platform/tween/tween_manager.h"

class Tutorial : public sk::ComponentT<Tutorial> {
public:
    // The step-3 demonstration pans the level root this far left and back, canvas units.
    static constexpr float kDemoDistance = 150;
    static constexpr float kDemoLegTime = 1.0f;   // s per leg of the demonstration
    static constexpr float kDemoPause = 2.0f;     // s between demonstrations
    static constexpr float kStep2Delay = 1.0f;    // s from the find to step 2
    static constexpr float kFadeTime = 0.2f;      // s, the step-4 panel fading out
    static constexpr float kDogFlightTime = 0.6f; // s, the mascot flying into the HUD

    std::array<sk::Ref<sk::Node>, 4> steps;  // panel of step i + 1; an element may be null
    sk::Ref<sk::Node> hole;
    int currentStep = 1;
    sk::Ref<sk::Node> step3_1;
    bool step3Moved = false;
    std::array<sk::Ref<sk::Node>, 2> step3Arrows;
    sk::Ref<sk::Node> dog;
    sk::TweenHandle seq3;
    sk::RoutineHandle routine3;

    // Shows the panel of `step` and no other; step 3 starts its demonstration.
    void ShowStep(int step);
    // Leaves the current step. A step already on its way out ignores further calls, so a
    // second find during the 1 s before step 2 cannot bring step 2 back later.
    void Next();
    sk::Routine NextAsync(int step, float delay);
    sk::Routine step3();
    void SetStep3Moved();
    // A press on the picture: ends step 4.
    void OnTouch();
    void Finish();

    void RemapReferences(const sk::CloneMap& m) override;

protected:
    void Awake() override;
    void Start() override;

private:
    void ApplyLanguage();
    void DogLanded();
    bool advancing_ = false;
    bool finished_ = false;
};
