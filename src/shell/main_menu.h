#pragma once
// The home screen: shows the next level and starts it with its play button ("btnPlay").
#include <string>

#include "platform/scene/component.h"

class MainMenu : public sk::ComponentT<MainMenu> {
public:
    [[nodiscard]] static MainMenu* Instance() { return _instance; }

    // Plays the entry animation ("in"); here a fade-in of the screen over 0.3 s.
    void PlayAnim(const std::string& name);
    void FlushCoin();
    // Loads the highest unlocked level of theme 0 (at most the last level).
    void OnPlayPressed();

    MainMenu() = default;
    MainMenu(const MainMenu&) = default;
    ~MainMenu() override;

protected:
    void Awake() override;

private:
    static MainMenu* _instance;
};
