#pragma once
// Back: Escape on the desktop, the back key on a phone. The topmost open dialog takes it and
// closes as its own close (or free-claim, or home) button would; with none open, back in a
// level asks whether to leave it (as the HUD's home button does) and back on the home screen
// asks whether to quit. Back during a load, the tutorial or the coin count-up does nothing.
// Lives beside the UI manager in the main scene.
#include "platform/scene/node.h"

class BackKey : public sk::ComponentT<BackKey> {
public:
    // What one back press does now (the engine reports the key once per press).
    void OnBack();

protected:
    void Update(float dt) override;

private:
    // Whether the open screen `n` took the back (closed, or a screen that ignores it); false
    // when `n` is no dialog (the HUD, the home screen, the level).
    bool BackOn(sk::Node* n);
};
