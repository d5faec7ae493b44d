#pragma once
// The leave-level confirmation opened from the HUD's home button. Sends no telemetry.
// Buttons "Content/btnClose" and "Content/btnExit" are bound at Awake.
#include "i18n/local_target.h"
#include "ui/dialog.h"

class DialogExit : public sk::ComponentT<DialogExit, Dialog> {
public:
    LocalTargetList localTargets;

    using Dialog::Show;
    void Show() override { Dialog::Show(0.2f); }
    void Hide() { Dialog::Hide(); }
    // Button sound, then Hide().
    void OnClosePressed();
    // Button sound, Hide(), then BackHome of the UI manager.
    void OnExitPressed();
    void RefreshLanguage() { localTargets.Flush(node()); }

    void RemapReferences(const sk::CloneMap& m) override {
        Dialog::RemapReferences(m);
        localTargets.Remap(m);
    }

protected:
    void Awake() override;
};
