/*
 * Implements two confirmations for leaving a level, which share one helper for connecting buttons.
 * In both, closing only hides the dialog, while confirming hides it and ends in the UI manager's
 * BackHome, which unloads the level. Exit also reports the departure and hides the pause dialog on
 * the way.
 */
#include "platform/scene/bind.h"
#include "shell/dialog_exit.h"
#include "shell/exit.h"
#include "shell/pause.h"
#include "telemetry/log_manager.h"
#include "telemetry/ls_event_manager.h"
#include "ui/audio_manager.h"
#include "ui/ui_manager.h"

namespace {
// Takes a plain function pointer, so the lambdas passed in capture nothing and get the dialog as
// an argument. Their static_cast is valid because each caller passes its own `this` as owner. A
// null button is skipped.
void ListenTo(sk::Button* b, Dialog* owner, void (*fn)(Dialog*)) {
    if (!b) return;
    sk::Ref<Dialog> self = owner;
    b->AddListener([self, fn] {
        if (Dialog* d = self.get()) fn(d);
    });
}
}  // namespace

void DialogExit::Awake() {
    Dialog::Awake();
    sk::Binder bind(node(), "DialogExit");
    ListenTo(bind.Get<sk::Button>("Content/btnClose"), this,
             [](Dialog* d) { static_cast<DialogExit*>(d)->OnClosePressed(); });
    ListenTo(bind.Get<sk::Button>("Content/btnExit"), this,
             [](Dialog* d) { static_cast<DialogExit*>(d)->OnExitPressed(); });
}

void DialogExit::OnClosePressed() {
    AudioManager::Cue(&AudioManager::PlayButtonSound);
    Hide();
}

void DialogExit::OnExitPressed() {
    AudioManager::Cue(&AudioManager::PlayButtonSound);
    Hide();
    if (UIManager* ui = UIManager::Required()) ui->BackHome();
}

void Exit::Awake() {
    Dialog::Awake();
    sk::Binder bind(node(), "Exit");
    // A button assigned beforehand wins over the path.
    if (!btnClose) btnClose = bind.Get<sk::Button>("Content/btnClose");
    if (!btnExit) btnExit = bind.Get<sk::Button>("Content/btnExit");
}

void Exit::Start() {
    // Connected here and not in Awake, which Dialog::Show(float) runs again at each opening.
    ListenTo(btnClose.get(), this, [](Dialog* d) { static_cast<Exit*>(d)->OnClosePressed(); });
    ListenTo(btnExit.get(), this, [](Dialog* d) { static_cast<Exit*>(d)->OnExitPressed(); });
}

void Exit::OnClosePressed() {
    AudioManager::Cue(&AudioManager::PlayButtonSound);
    node()->SetActive(false);
}

void Exit::OnExitPressed() {
    // Both reports go out before BackHome unloads the level they concern.
    if (LSEventManager* ev = LSEventManager::Instance()) ev->LogMenuEvent("游戏中", "中途回到主界面");
    if (LogManager* log = LogManager::Instance()) log->LogGameExit();
    AudioManager::Cue(&AudioManager::PlayButtonSound);
    UIManager* ui = UIManager::Required();
    if (ui)
        if (Pause* p = ui->pause.get()) p->node()->SetActive(false);
    node()->SetActive(false);
    if (ui) ui->BackHome();
}
