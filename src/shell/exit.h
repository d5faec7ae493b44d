#pragma once
// The leave-level confirmation opened from the pause dialog. Unlike DialogExit it reports
// the exit (menu event and game-exit log record) and closes the pause dialog directly, so
// the HUD's resume step does not run.
#include "platform/scene/graphics.h"
#include "ui/dialog.h"

class Exit : public sk::ComponentT<Exit, Dialog> {
public:
    sk::Ref<sk::Button> btnClose;  // "Content/btnClose" when unset
    sk::Ref<sk::Button> btnExit;   // "Content/btnExit" when unset

    void OnClosePressed();
    void OnExitPressed();

    void RemapReferences(const sk::CloneMap& m) override {
        Dialog::RemapReferences(m);
        m.Remap(btnClose);
        m.Remap(btnExit);
    }

protected:
    void Awake() override;
    void Start() override;
};
