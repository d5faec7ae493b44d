#pragma once
// The first-level tutorial's steps: 1 find an item, 2 zoom, 3 pan, 4 tap. Panels are the
// children "Step1".."Step4" when present.
#include <array>

#include "platform/scene/node.h"

class Tutorial : public sk::ComponentT<Tutorial> {
public:
    std::array<sk::Ref<sk::Node>, 4> steps;
    sk::Ref<sk::Node> hole;
    int currentStep = 1;
    bool step3Moved = false;

    void ShowStep(int step);
    void Next();
    // A press on the picture: ends step 4.
    void OnTouch();
    void SetStep3Moved();
    void Finish();

    void RemapReferences(const sk::CloneMap& m) override;

protected:
    void Awake() override;
    void Start() override;
};
