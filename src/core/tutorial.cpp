/*
 * Walks the player through four numbered steps and then removes itself. ShowStep() displays a
 * step, Next() leaves it, and NextAsync() joins the two after a delay or a single frame, with
 * advancing_ blocking repeated calls in between. Step 3 also runs a looping demonstration on the
 * level root until SetStep3Moved() stops it. Leaving step 4 goes to Finish(), which stores the
 * result, clears the game manager's reference and ends in DogLanded(), where the node is
 * destroyed.
 */
#include "core/tutorial.h"

#include "core/game_manager.h"
#include "core/hud/game_menu.h"
#include "core/level_hooks.h"
#include "data/data_manager.h"
#include "i18n/localization.h"
#include "platform/engine/engine.h"
#include "platform/scene/bind.h"
#include "platform/scene/graphics.h"
#include "platform/tween/tween.h"

void Tutorial::Awake() {
    // The bare node the level controller makes when the resource is missing has nothing to bind.
    if (node()->childCount() == 0) return;
    sk::Binder b(node(), "Tutorial");
    for (size_t i = 0; i < steps.size(); ++i)
        if (!steps[i]) steps[i] = b.NodeAt("Step" + std::to_string(i + 1));
    if (!hole) hole = b.NodeAt("Step1/hole");
    if (!step3_1) step3_1 = b.NodeAt("Step3/Step3_1");
    if (!step3Arrows[0]) step3Arrows[0] = b.NodeAt("Step3/Step3_1/Arrow0");
    if (!step3Arrows[1]) step3Arrows[1] = b.NodeAt("Step3/Step3_1/Arrow1");
    if (!dog) dog = b.NodeAt("Dog");
}

// A clone must point at its own nodes, so a new node field needs a line here as well.
void Tutorial::RemapReferences(const sk::CloneMap& m) {
    for (auto& s : steps) m.Remap(s);
    for (auto& a : step3Arrows) m.Remap(a);
    m.Remap(hole);
    m.Remap(step3_1);
    m.Remap(dog);
}

void Tutorial::Start() {
    step3Moved = false;
    ShowStep(1);
}

void Tutorial::ApplyLanguage() { Localization::Translate(node()); }

void Tutorial::ShowStep(int step) {
    currentStep = step;
    advancing_ = false;
    // Steps count from 1 and the array from 0: step 3 leaves only steps[2] active.
    for (size_t i = 0; i < steps.size(); ++i)
        if (sk::Node* s = steps[i].get()) s->SetActive(static_cast<int>(i) == step - 1);
    if (step == 3) routine3 = sk::Engine::Get().routines.Start(this, step3());
    ApplyLanguage();
}

void Tutorial::Next() {
    if (advancing_ || finished_) return;
    const int from = currentStep;
    // Step 4 has no successor, and its panel is left active here because Finish() fades it out.
    if (from >= 4) {
        Finish();
        return;
    }
    advancing_ = true;
    if (sk::Node* s = steps[static_cast<size_t>(from - 1)].get()) s->SetActive(false);
    sk::Engine::Get().routines.Start(this, NextAsync(from + 1, from == 1 ? kStep2Delay : 0.0f));
}

sk::Routine Tutorial::NextAsync(int step, float delay) {
    if (delay > 0)
        co_await sk::Wait(delay);
    else
        co_await sk::NextFrame();
    ShowStep(step);
}

sk::Routine Tutorial::step3() {
    if (sk::Node* hint = step3_1.get()) hint->SetActive(true);
    ApplyLanguage();
    GameManager* gm = GameManager::Required();
    sk::Ref<sk::Node> levelRoot = gm ? gm->levelClone.get() : nullptr;
    if (!levelRoot) co_return;
    // Taken once, before the first pan, so that repeated rounds return to the same x and cannot
    // drift.
    const float start = levelRoot->position().x;
    sk::Ref<sk::Node> arrow0 = step3Arrows[0].get();
    sk::Ref<sk::Node> arrow1 = step3Arrows[1].get();
    auto show = [](const sk::Ref<sk::Node>& n, bool on) {
        if (sk::Node* a = n.get()) a->SetActive(on);
    };
    while (!step3Moved) {
        sk::Node* root = levelRoot.get();
        if (!root) co_return;  // the level was unloaded meanwhile
        show(arrow0, false);
        show(arrow1, true);
        // Two legs of 1 s fill the 2 s pause, so one pan follows the other; a longer leg would
        // overlap the next sequence on the same node. The callback holds copies of the arrow
        // references because it runs later, when the nodes may be gone.
        seq3 = sk::Sequence(root)
                   .Append(sk::MoveXTo(root, start - kDemoDistance, kDemoLegTime))
                   .AppendCallback([arrow0, arrow1, show] {
                       show(arrow1, false);
                       show(arrow0, true);
                   })
                   .Append(sk::MoveXTo(root, start, kDemoLegTime));
        co_await sk::Wait(kDemoPause);
    }
}

// Call it only during step 3, since Next() leaves whichever step is current.
void Tutorial::SetStep3Moved() {
    step3Moved = true;
    // The level root stays where the demonstration had brought it.
    seq3.Kill(false);
    routine3.Stop();
    if (sk::Node* hint = step3_1.get()) hint->SetActive(false);
    ApplyLanguage();
    Next();
}

void Tutorial::OnTouch() {
    if (currentStep == 4) Next();
}

void Tutorial::Finish() {
    if (finished_) return;
    finished_ = true;
    // Stored before the animation, so closing the game in mid-flight does not bring the tutorial
    // back.
    DataManager::SetTutorialFinished();
    if (GameManager* gm = GameManager::Required()) {
        gm->tutorial = nullptr;
        gm->tutorialFinished = true;
    }
    GameMenu* menu = GameMenu::Required();
    if (menu) menu->SetTutorial(true);
    LevelHooks::ShowBanner();

    sk::Node* flying = nullptr;
    if (sk::Node* figure = dog.get()) {
        const sk::Vec3 at = figure->position();
        figure->SetActive(false);
        // A copy straight under the tutorial, so that no step panel's fade or layout moves it.
        flying = node()->AddChild(figure->Clone());
        flying->SetActive(true);
        flying->SetPosition(at);
        // DogLanded() hides whatever dog refers to, which from here on is the copy.
        dog = flying;
    }
    if (sk::Node* panel = steps[3].get())
        if (auto* group = panel->GetComponent<sk::CanvasGroup>()) sk::FadeGroup(group, 0, kFadeTime);

    sk::Image* target = menu ? menu->skeleton.get() : nullptr;
    // With nothing to fly or nowhere to land, the ending runs at once, since DogLanded() is what
    // destroys the tutorial.
    if (!flying || !target) {
        DogLanded();
        return;
    }
    sk::Ref<Tutorial> self = this;
    sk::MoveTo(flying, target->node()->position(), kDogFlightTime).SetEase(sk::Ease::InBack).OnComplete([self] {
        if (Tutorial* t = self.get()) t->DogLanded();
    });
}

void Tutorial::DogLanded() {
    if (sk::Node* d = dog.get()) d->SetActive(false);
    if (GameMenu* menu = GameMenu::Required()) menu->SetDogVisible(true);
    sk::Destroy(node());
}
