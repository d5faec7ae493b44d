#pragma once
// The quit question on the home screen, opened by back (Escape, the phone's back key).
// Buttons "Content/btnClose" (stay) and "Content/btnExit" (quit) are bound at Awake.
#include "i18n/local_target.h"
#include "ui/dialog.h"

class DialogQuit : public sk::ComponentT<DialogQuit, Dialog> {
public:
    LocalTargetList localTargets;

    // Button sound, then Hide().
    void OnClosePressed();
    // Button sound, then the app ends (as a phone's back out of the last screen does).
    void OnQuitPressed();

    void RemapReferences(const sk::CloneMap& m) override {
        Dialog::RemapReferences(m);
        localTargets.Remap(m);
    }

protected:
    void Awake() override;
};
