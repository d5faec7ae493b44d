#pragma once
// The boot screen of "LoadScene", up while the level catalogue and the main scene load: the
// localized "isloading" text with dots that cycle ".", "..", "..." every 0.5 s, as the level
// overlay's do. Authored as the scene's Canvas/Loading: bg (the background image), lbLoading.
#include <string>

#include "platform/routine/routine.h"
#include "platform/routine/scheduler.h"
#include "platform/scene/graphics.h"

class Loading : public sk::ComponentT<Loading> {
public:
    static constexpr float kDotInterval = 0.5f;  // s between dot changes, the first after activation

    sk::Ref<sk::Text> lbText;
    int repeat = 0;
    std::string loadingString;
    sk::Ref<sk::Image> bg;

    void LoadingText();

    void RemapReferences(const sk::CloneMap& m) override;

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    sk::Routine Cycle();
    sk::RoutineHandle cycle_;
};

// Registers Loading for scenes and prefabs.
void RegisterLoadingComponents();
