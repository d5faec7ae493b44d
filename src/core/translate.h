#pragma once
// The level-loading overlay: the localized "isloading" text with dots that cycle ".", "..",
// "..." every 0.5 s while it is up; it turns into the no-network notice (NoNetWork with its
// OK button) when a level fails to load. Authored as Prefabs/UI/Translate: lbLoading,
// NoNetWork, NoNetWork/btnOk.
#include <string>

#include "platform/routine/routine.h"
#include "platform/routine/scheduler.h"
#include "platform/scene/graphics.h"

// The loading text followed by one, two or three dots: repeat 0 -> ".", 1 -> "..", 2 -> "...",
// 3 -> "." again. Negative counts are read as 0.
[[nodiscard]] std::string LoadingDots(const std::string& loadingString, int repeat);

class Translate : public sk::ComponentT<Translate> {
public:
    static constexpr float kDotInterval = 0.5f;  // s between dot changes, the first after showing

    sk::Ref<sk::Node> noNetWork;
    int repeat = 0;
    sk::Ref<sk::Text> lbText;
    std::string loadingString;

    // Takes the loading text of the language chosen now and puts the overlay up.
    void Show();
    // Takes the overlay down on the next frame; a Show in between keeps it up.
    void Hide();
    void OnHideOver();
    // The notice goes up over the overlay, which stays underneath until OK, labelled in the
    // language chosen now.
    void ShowNoNetWork();
    void OnOkPressed();
    void LoadingText();

    void RemapReferences(const sk::CloneMap& m) override;

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    sk::Routine Cycle();
    void Bind();
    bool bound_ = false;
    int hides_ = 0;
    sk::RoutineHandle cycle_;
};
