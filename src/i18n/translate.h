#pragma once
// The level-loading overlay; turns into the no-network notice when a level fails to load.
#include "platform/scene/node.h"

class Translate : public sk::ComponentT<Translate> {
public:
    sk::Ref<sk::Node> noNetWork;  // child "NoNetWork" with its OK button "btnOk"

    void Show();
    // Hides the overlay on the next frame.
    void Hide();
    void ShowNoNetWork();
    void OnOkPressed();

    void RemapReferences(const sk::CloneMap& m) override { m.Remap(noNetWork); }

protected:
    void Awake() override;

private:
    int hides_ = 0;
};
