#include "core/tutorial.h"

#include "core/game_manager.h"
#include "core/level_hooks.h"
#include "data/data_manager.h"
#include "hud/game_menu.h"
#include "platform/core/engine.h"

void Tutorial::Awake() {
    for (size_t i = 0; i < steps.size(); ++i)
        if (!steps[i]) steps[i] = node()->FindChild("Step" + std::to_string(i + 1));
    if (!hole) hole = node()->Find("Step1/hole");
}

void Tutorial::RemapReferences(const sk::CloneMap& m) {
    for (auto& s : steps) m.Remap(s);
    m.Remap(hole);
}

void Tutorial::Start() {
    step3Moved = false;
    ShowStep(1);
}

void Tutorial::ShowStep(int step) {
    currentStep = step;
    for (size_t i = 0; i < steps.size(); ++i)
        if (sk::Node* s = steps[i].get()) s->SetActive(static_cast<int>(i) == step - 1);
}

void Tutorial::Next() {
    const int from = currentStep;
    if (from == 4) {
        Finish();
        return;
    }
    if (sk::Node* s = steps[static_cast<size_t>(from - 1)].get()) s->SetActive(false);
    // Step 2 shows 1 s after the find; steps 3 and 4 on the next frame.
    const float delay = from == 1 ? 1.0f : 0.0f;
    sk::Ref<Tutorial> self = this;
    sk::Engine::Get().routines.DelayedCall(this, delay, [self, from] {
        if (Tutorial* t = self.get(); t && t->currentStep == from) t->ShowStep(from + 1);
    });
}

void Tutorial::OnTouch() {
    if (currentStep == 4) Next();
}

void Tutorial::SetStep3Moved() {
    step3Moved = true;
    Next();
}

void Tutorial::Finish() {
    DataManager::SetTutorialFinished();
    if (GameManager* gm = GameManager::Instance()) {
        gm->tutorial = nullptr;
        gm->tutorialFinished = true;
    }
    if (GameMenu* menu = GameMenu::Instance()) {
        menu->SetTutorial(true);
        menu->SetDogVisible(true);
    }
    LevelHooks::ShowBanner();
    sk::Destroy(node());
}
