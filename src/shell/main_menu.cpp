#include "shell/main_menu.h"

#include "core/game_manager.h"
#include "platform/tween/tween.h"
#include "data/data_manager.h"
#include "platform/scene/graphics.h"

MainMenu* MainMenu::_instance = nullptr;

MainMenu::~MainMenu() {
    if (_instance == this) _instance = nullptr;
}

void MainMenu::Awake() {
    _instance = this;
    if (sk::Node* play = node()->Find("btnPlay"))
        if (auto* b = play->GetComponent<sk::Button>()) {
            sk::Ref<MainMenu> self = this;
            b->AddListener([self] {
                if (MainMenu* m = self.get()) m->OnPlayPressed();
            });
        }
}

void MainMenu::PlayAnim(const std::string& name) {
    if (name != "in") return;
    sk::CanvasGroup* g = node()->GetComponent<sk::CanvasGroup>();
    if (!g) return;
    g->alpha = 0;
    sk::FadeGroup(g, 1, 0.3f);
}

void MainMenu::FlushCoin() {
    if (sk::Node* n = node()->Find("lbCoin"))
        if (auto* t = n->GetComponent<sk::Text>()) t->text = std::to_string(DataManager::GetCoin());
}

void MainMenu::OnPlayPressed() {
    GameManager* gm = GameManager::Instance();
    if (!gm) return;
    int level = DataManager::GetUnlockedLevel(0);
    if (level > gm->LevelCount()) level = gm->LevelCount();
    gm->LoadLevel(0, level);
}
