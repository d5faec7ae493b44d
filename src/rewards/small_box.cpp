#include "rewards/small_box.h"

#include "core/game_manager.h"
#include "platform/tween/tween.h"
#include "data/data_manager.h"
#include "hud/game_menu.h"
#include "shell/audio_manager.h"

void SmallBox::Awake() {
    Dialog::Awake();
    if (!imageSomeCoins) imageSomeCoins = node()->Find("Content/imageSomeCoins");
    if (sk::Node* n = node()->Find("Content/btnClaim"))
        if (auto* b = n->GetComponent<sk::Button>()) {
            sk::Ref<SmallBox> self = this;
            b->RemoveAllListeners();
            b->AddListener([self] {
                if (SmallBox* box = self.get()) box->OnFreePressed();
            });
        }
}

void SmallBox::SetState(int _stage) { stage = _stage; }

void SmallBox::Show() { Dialog::Show(0.2f); }

void SmallBox::HideCoin() {
    if (!imageSomeCoins) Awake();
    if (sk::Node* c = imageSomeCoins.get()) c->SetActive(false);
}

void SmallBox::ShowCoin() {
    if (!imageSomeCoins) Awake();
    sk::Node* c = imageSomeCoins.get();
    if (!c) return;
    c->SetActive(true);
    c->SetUniformScale(0);
    sk::ScaleTo(c, 1.2f, 0.25f).SetEase(sk::Ease::OutBack);
    if (AudioManager* a = AudioManager::Instance()) a->PlayAudio(a->clipBoxOpen);
}

// Pays the free reward, refills the hearts and starts the next stage on the HUD.
void SmallBox::OnFreePressed() {
    DataManager::SetCoin(DataManager::GetCoin() + kFreeCoins);
    if (GameManager* gm = GameManager::Instance()) gm->OnSmallBoxClose();
    Hide();
    if (GameMenu* menu = GameMenu::Instance()) {
        menu->RefreshMag();
        menu->CreateStateIcons(true);
    }
}
