/*
 * Shows and hides an overlay node, along with a notice inside it that is closed by an OK button.
 * Showing takes effect at once and hiding on the next frame, so both raise the counter hides_,
 * which tells a pending hide whether it is still the latest request.
 */
#include "i18n/translate.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/scene/graphics.h"
#include "shell/audio_manager.h"

void Translate::Awake() {
    if (!noNetWork) noNetWork = node()->FindChild("NoNetWork");
    if (sk::Node* n = noNetWork.get())
        if (sk::Node* ok = n->Find("btnOk"))
            if (auto* b = ok->GetComponent<sk::Button>()) {
                sk::Ref<Translate> self = this;
                // ShowNoNetWork runs Awake again; without this the button would gather one more
                // listener each time.
                b->RemoveAllListeners();
                b->AddListener([self] {
                    if (Translate* t = self.get()) t->OnOkPressed();
                });
            }
}

void Translate::Show() {
    sk::LogInfo("Translate:Show()...");
    ++hides_;
    node()->SetActive(true);
    if (AudioManager* a = AudioManager::Instance()) a->PlayAudio(a->clipMenu_in);
}

void Translate::Hide() {
    sk::LogInfo("Translate:Hide()...");
    // If Hide makes the counter 5 and a Show then makes it 6, the delayed call compares 6 with 5
    // and does nothing.
    const int hide = ++hides_;
    sk::Ref<Translate> self = this;
    // Runs on the next frame; a Show in between keeps the overlay up.
    sk::Engine::Get().routines.DelayedCall(sk::Ref<sk::Node>(node()), 0.0f, [self, hide] {
        if (Translate* t = self.get(); t && t->hides_ == hide) t->node()->SetActive(false);
    });
    if (AudioManager* a = AudioManager::Instance()) a->PlayAudio(a->clipMenu_out);
}

void Translate::ShowNoNetWork() {
    Awake();
    ++hides_;
    node()->SetActive(true);
    if (sk::Node* n = noNetWork.get()) n->SetActive(true);
}

void Translate::OnOkPressed() {
    if (sk::Node* n = noNetWork.get()) n->SetActive(false);
    Hide();
}
