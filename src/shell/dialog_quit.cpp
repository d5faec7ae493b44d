/*
 * Connects the two buttons to member handlers by path; both handlers play the button sound and
 * hide the dialog, and the quit handler then asks the engine to end.
 */
#include "shell/dialog_quit.h"

#include "platform/engine/engine.h"
#include "platform/scene/bind.h"
#include "ui/audio_manager.h"

void DialogQuit::Awake() {
    Dialog::Awake();
    sk::Binder bind(node(), "DialogQuit");
    sk::Ref<DialogQuit> self = this;
    auto wire = [&](const char* path, void (DialogQuit::*handler)()) {
        // The listener outlives this call, so it copies `self` and `handler`; `bind` is used only
        // while Awake runs.
        if (sk::Button* b = bind.Get<sk::Button>(path))
            b->AddListener([self, handler] {
                if (DialogQuit* d = self.get()) (d->*handler)();
            });
    };
    wire("Content/btnClose", &DialogQuit::OnClosePressed);
    wire("Content/btnExit", &DialogQuit::OnQuitPressed);
}

void DialogQuit::OnClosePressed() {
    AudioManager::Cue(&AudioManager::PlayButtonSound);
    Hide();
}

void DialogQuit::OnQuitPressed() {
    AudioManager::Cue(&AudioManager::PlayButtonSound);
    Hide();
    sk::Engine::Get().RequestQuit();
}
