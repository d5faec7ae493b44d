#pragma once
// The win dialog: shows the won level's picture copy; play goes on to the next level, home
// returns to the home screen.
#include "platform/scene/node.h"

class DialogWin : public sk::ComponentT<DialogWin> {
public:
    sk::Ref<sk::Node> screenShot;

    void SetScreenShot(sk::Node* shot);
    void Show();
    void OnPlayPressed();
    void OnHomePressed();

protected:
    void Awake() override;

private:
    void DropScreenShot();
};
