// The chaos side of the built-in player: at a decision, with probability `chaos`, it does what
// a careless person does instead of the sensible move. Every choice comes from the player's
// own seeded random source, so a run repeats with its seed.
#include <vector>

#include "autoplay/auto_player.h"
#include "core/game_manager.h"
#include "core/item.h"
#include "core/hud/game_menu.h"
#include "shell/dialog_language.h"
#include "platform/engine/engine.h"
#include "platform/core/log.h"
#include "platform/scene/graphics.h"
#include "platform/scene/node.h"
#include "shell/dialog_exit.h"
#include "shell/exit.h"
#include "shell/main_menu.h"
#include "shell/pause.h"
#include "shell/settings.h"
#include "ui/ui_manager.h"

namespace {
sk::Vec2 Centre(const sk::Node* n) { return n->TransformPoint(n->rect().center()); }

sk::Vec2 ScreenSize() { return sk::Engine::Get().screenSize(); }

// Every button a finger could reach now, faded or not: shown and on the screen. The quit
// confirmation is left out, since quitting would end the run rather than test the game.
std::vector<sk::Node*> VisibleButtons() {
    std::vector<sk::Node*> out;
    std::vector<sk::Button*> buttons;
    for (sk::Scene* s : sk::Engine::Get().scenes.scenes()) s->root().GetComponentsInChildren<sk::Button>(buttons);
    const sk::Vec2 size = ScreenSize();
    const sk::Rect screen{0, 0, size.x, size.y};
    for (sk::Button* b : buttons) {
        sk::Node* n = b->node();
        if (!n->activeInHierarchy() || n->IsDestroying() || !screen.Contains(Centre(n))) continue;
        if (n->Path().find("DialogQuit/Content/btnExit") != std::string::npos) continue;
        out.push_back(n);
    }
    return out;
}
}  // namespace

bool AutoPlayer::Chaos() {
    pendingButton_ = nullptr;
    const sk::Vec2 size = ScreenSize();
    auto anywhere = [&] { return sk::Vec2{random_.Range(0.0f, size.x), random_.Range(0.0f, size.y)}; };
    auto tap = [&](sk::Vec2 p, const std::string& what) {
        sk::LogInfo("autoplay: chaos " + what);
        Play(AutoGesture::Tap(p, kFirstFinger, 1 + static_cast<int>(random_.Range(0, 3))));
        Wait(random_.Range(0.05f, 0.6f));
        ++chaosActs_;
        return true;
    };
    auto press = [&](sk::Node* n, const std::string& what) { return n && n->activeInHierarchy() && tap(Centre(n), what + " " + n->Path()); };
    GameManager* gm = GameManager::Instance();
    GameMenu* hud = GameMenu::Instance();
    UIManager* ui = UIManager::Instance();
    const bool inLevel = gm && gm->currentLevel >= 0 && hud && hud->node()->activeInHierarchy();
    const float roll = random_.Range(0.0f, 1.0f);
    if (roll < 0.28f) {
        std::vector<sk::Node*> buttons = VisibleButtons();
        if (!buttons.empty())
            return press(buttons[static_cast<size_t>(random_.Range(0, static_cast<int>(buttons.size())))], "press");
    } else if (roll < 0.38f) {
        return tap(anywhere(), "tap anywhere");
    } else if (roll < 0.48f) {
        // A double tap on an item of the level, listed or not.
        if (inLevel && !gm->items.empty()) {
            Item* it = gm->items[static_cast<size_t>(random_.Range(0, static_cast<int>(gm->items.size())))].get();
            if (it && it->node()->activeInHierarchy()) {
                const sk::Vec2 p = it->node()->position().xy();
                sk::LogInfo("autoplay: chaos double tap");
                AutoGesture g = AutoGesture::Tap(p, kFirstFinger, 1);
                g.Then(AutoGesture::Tap(p, kFirstFinger, 1));
                Play(std::move(g));
                Wait(0.1f);
                ++chaosActs_;
                return true;
            }
        }
        return tap(anywhere(), "tap anywhere");
    } else if (roll < 0.56f) {
        const sk::Vec2 from = anywhere();
        const sk::Vec2 to = from + sk::Vec2{random_.Range(-500.0f, 500.0f), random_.Range(-500.0f, 500.0f)};
        sk::LogInfo("autoplay: chaos drag");
        Play(AutoGesture::Drag(from, to, 3 + static_cast<int>(random_.Range(0, 20)), kFirstFinger));
        ++chaosActs_;
        return true;
    } else if (roll < 0.62f) {
        sk::LogInfo("autoplay: chaos pinch");
        Play(AutoGesture::Pinch(anywhere(), random_.Range(100.0f, 500.0f), random_.Range(100.0f, 600.0f),
                                3 + static_cast<int>(random_.Range(0, 15)), kFirstFinger));
        ++chaosActs_;
        return true;
    } else if (roll < 0.72f) {
        sk::LogInfo("autoplay: chaos back");
        backNext_ = true;
        Wait(random_.Range(0.05f, 0.5f));
        ++chaosActs_;
        return true;
    } else if (roll < 0.84f) {
        // Home, pause or the mascot in the middle of whatever runs.
        if (inLevel) {
            static const char* const kHud[] = {"Top/Home", "Top/Pause", "Mascot", "Top/Settings", "Mag"};
            return press(hud->node()->Find(kHud[random_.Range(0, 5)]), "hud");
        }
        if (MainMenu* home = MainMenu::Instance(); home && home->node()->activeInHierarchy())
            return press(home->node()->Find(random_.Value() < 0.5 ? "Dog" : "Top/btnSettings"), "home");
    } else if (roll < 0.92f) {
        // The language: the list when it is open, else the way to it.
        if (ui && ui->dialogLanguage && ui->dialogLanguage->node()->activeInHierarchy()) {
            const auto& items = ui->dialogLanguage->languageItems;
            if (!items.empty())
                if (LanguageItem* li = items[static_cast<size_t>(random_.Range(0, static_cast<int>(items.size())))].get())
                    return press(li->node(), "language");
        }
        if (ui && ui->settings && ui->settings->node()->activeInHierarchy() && ui->settings->node()->anchoredPosition.x < 540)
            return press(ui->settings->node()->Find("Panel/btnLanguage"), "settings");
        if (inLevel) return press(hud->node()->Find("Top/Settings"), "hud");
        if (MainMenu* home = MainMenu::Instance(); home && home->node()->activeInHierarchy())
            return press(home->node()->Find("Top/btnSettings"), "home");
    }
    return tap(anywhere(), "tap anywhere");
}
