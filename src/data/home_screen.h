#pragma once
// The home screen as the parts below the screens see it: the boot sequence plays its entry
// animation when the boot scene closes, and a coin award refreshes its coin count. The home
// screen (MainMenu) implements it and registers itself when it wakes.
#include <string>

#include "platform/registry/single_instance.h"

class HomeScreen : public sk::SingleInstance<HomeScreen> {
public:
    virtual void PlayAnim(const std::string& animName) = 0;
    virtual void FlushCoin() = 0;

protected:
    ~HomeScreen() = default;
};
