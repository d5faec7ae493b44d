#pragma once
// The rating dialog, made from the resource "Prefabs/DialogRate" after the second won level.
// Step 1 asks for one to five stars ("Content/Step1/Stars/Star1..5"); five stars open the
// store page and remove the dialog, fewer go to step 2 ("Content/Step2": its own star row
// "Stars/Star1..5", title, message, the opinion input "Input" with its placeholder "Holder",
// "btnSubmit"); submitting shows the thanks of step 3 ("Content/Step3", with a CanvasGroup),
// which fades after 2 s over 1 s, and the dialog removes itself 3 s after the press.
// "Content/btnClose" removes it at once and sends nothing.
#include <array>
#include <string>

#include "platform/scene/graphics.h"
#include "platform/tween/tween_manager.h"
#include "telemetry/btn_star.h"
#include "telemetry/rate_flow.h"
#include "ui/dialog.h"

class DialogRate : public sk::ComponentT<DialogRate, Dialog> {
public:
    int star = 5;
    int step = 1;
    // Settings rateURL_android and rateURL_ios, copied when the dialog is created.
    std::string rateURL_android;
    std::string rateURL_ios;
    std::array<sk::Ref<BtnStar>, 5> btnStars;
    std::array<sk::Ref<BtnStar>, 5> btnStars2;
    std::array<sk::Ref<sk::Node>, 3> stepPanels;
    sk::Ref<sk::InputField> inputFieldRateContent;
    sk::Ref<sk::Text> lbTitle2;
    sk::Ref<sk::Text> lbContent2;
    sk::Ref<sk::Text> lbHolder2;

    DialogRate() = default;
    // A copy binds afresh against its own nodes (see Awake).
    DialogRate(const DialogRate& o);
    DialogRate& operator=(const DialogRate&) = delete;

    // A star of either row: the click sound, SetStar(star), then OnSubmit1Pressed().
    void OnStartPressed(int star);
    void OnSubmit1Pressed();
    void OnSubmit2Pressed();
    void OnClosePressed();
    void SetStar(int star);
    void ShowStep(int step);

    void RemapReferences(const sk::CloneMap& m) override;

protected:
    // Binds the fields, numbers the stars 1..5 left to right and pops the dialog in.
    void Awake() override;
    // Step 1 with all five stars lit.
    void Start() override;

private:
    void MakeFlow();
    void ShowStars(int star);
    void ShowTexts(const RateTexts& texts);
    void StartThanks();
    void RefreshHolder();

    RateFlow flow_;
    sk::Ref<sk::CanvasGroup> step3Group_;
    bool bound_ = false;
};
