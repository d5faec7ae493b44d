#pragma once
// The lose dialog: continue with one heart (free on level 1, otherwise after a rewarded
// video), retry the level, or go home. Buttons "Content/btnContinue", "Content/btnRetry",
// "Content/btnClose"; free badge "Content/imageFree".
#include "ui/dialog.h"

class DialogLose : public sk::ComponentT<DialogLose, Dialog> {
public:
    sk::Ref<sk::Node> imageFree;

    using Dialog::Show;
    void Show() override;
    void OnContinuePressed();
    void OnRetryPressed();
    void OnClosePressed();
    void RefreshLanguage();

protected:
    void Awake() override;
};
