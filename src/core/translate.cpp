/*
 * Runs the loading overlay: a label with cycling dots, a no-network panel with an OK button, and
 * the showing and hiding of the node. Hide is deferred, and hides_ decides whether it still holds:
 * Show, Hide and ShowNoNetWork each advance it, and the deferred step acts only if the number is
 * unchanged. The dots run as a routine that lives from OnEnable to OnDisable.
 */
#include "core/translate.h"

#include "i18n/localization.h"
#include "i18n/string_keys.h"
#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/scene/bind.h"
#include "ui/audio_manager.h"

std::string LoadingDots(const std::string& loadingString, int repeat) {
    static constexpr const char* kDots[] = {".", "..", "..."};
    // Counts 0, 1, 2 and 3 give one, two, three and again one dot; a negative count gives one.
    return loadingString + kDots[repeat < 0 ? 0 : repeat % 3];
}

void Translate::Bind() {
    if (bound_) return;
    bound_ = true;
    sk::Binder b(node(), "Translate");
    if (!lbText) lbText = b.Get<sk::Text>("lbLoading");
    if (!noNetWork) noNetWork = b.NodeAt("NoNetWork");
    if (auto* ok = b.Get<sk::Button>("NoNetWork/btnOk")) {
        sk::Ref<Translate> self = this;
        // Cleared first, so that one press leads to one OnOkPressed.
        ok->RemoveAllListeners();
        ok->AddListener([self] {
            if (Translate* t = self.get()) t->OnOkPressed();
        });
    }
}

void Translate::Awake() {
    Bind();
    loadingString = Localization::GetString(kKeyIsLoading);
    if (sk::Text* t = lbText.get()) t->text = LoadingDots(loadingString, 0);
}

void Translate::OnEnable() {
    repeat = 0;
    // Two cycles at once would advance the dots twice per interval.
    cycle_.Stop();
    cycle_ = sk::Engine::Get().routines.Start(this, Cycle());
}

void Translate::OnDisable() { cycle_.Stop(); }

sk::Routine Translate::Cycle() {
    for (;;) {
        co_await sk::Wait(kDotInterval);
        LoadingText();
    }
}

void Translate::LoadingText() {
    if (sk::Text* t = lbText.get()) t->text = LoadingDots(loadingString, repeat);
    ++repeat;
}

void Translate::Show() {
    sk::LogInfo("Translate:Show()...");
    Bind();
    // Cancels a hide that is still pending, which would otherwise close the overlay just after it
    // was shown.
    ++hides_;
    loadingString = Localization::GetString(kKeyIsLoading);
    // The label restarts at one dot in the language chosen now, not 0.5 s later.
    if (sk::Text* t = lbText.get()) t->text = LoadingDots(loadingString, 0);
    node()->SetActive(true);
    if (AudioManager* a = AudioManager::Instance()) a->PlayAudio(a->clipMenu_in);
}

void Translate::Hide() {
    sk::LogInfo("Translate:Hide()...");
    // Example: Hide raises the counter from 4 to 5 and keeps 5; a Show before the delayed call
    // makes it 6, and the call then does nothing.
    const int hide = ++hides_;
    sk::Ref<Translate> self = this;
    sk::Engine::Get().routines.DelayedCall(sk::Ref<sk::Node>(node()), 0.0f, [self, hide] {
        if (Translate* t = self.get(); t && t->hides_ == hide) t->OnHideOver();
    });
    if (AudioManager* a = AudioManager::Instance()) a->PlayAudio(a->clipMenu_out);
}

void Translate::OnHideOver() { node()->SetActive(false); }

void Translate::ShowNoNetWork() {
    Bind();
    ++hides_;
    node()->SetActive(true);
    if (sk::Node* n = noNetWork.get()) {
        n->SetActive(true);
        // Its labels flushed when first shown; a language chosen since must show too.
        Localization::Translate(n);
    }
}

void Translate::OnOkPressed() {
    // Show does not touch this panel, so it is switched off here or it would reappear with the
    // next loading label.
    if (sk::Node* n = noNetWork.get()) n->SetActive(false);
    Hide();
}

void Translate::RemapReferences(const sk::CloneMap& m) {
    m.Remap(noNetWork);
    m.Remap(lbText);
}
