/*
 * Runs the home screen: it shows coins and the next level, starts levels of theme 0, and plays the
 * mascot's animations. Awake binds nodes and buttons and, if no mascot is there, requests one that
 * may arrive later. Start and OnEnable both refresh the labels through ReFresh, which also stores
 * the unlocked level that the play button uses. The flag isLoopAnim links the animation methods:
 * PlayIdle sets it, a random animation clears it, and presses on the mascot count only while it is
 * set.
 */
#include "shell/main_menu.h"

#include <charconv>

#include "core/game_manager.h"
#include "data/config_manager.h"
#include "data/data_manager.h"
#include "i18n/localization.h"
#include "platform/assets/asset_loader.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/engine/engine.h"
#include "platform/registry/services.h"
#include "platform/scene/bind.h"
#include "shell/settings.h"
#include "telemetry/log_manager.h"
#include "ui/audio_manager.h"
#include "ui/ui_manager.h"

// started_ and isLoopAnim are left out, so a copy begins with both false and goes through its own
// Start.
MainMenu::MainMenu(const MainMenu& o)
    : ComponentT(o), lbCoin(o.lbCoin), lbLevel(o.lbLevel), btnSettings(o.btnSettings), unlockedLevel(o.unlockedLevel),
      mainDog(o.mainDog), animator(o.animator), jumpNode(o.jumpNode), jumpBtn(o.jumpBtn), jumpInput(o.jumpInput) {}

MainMenu::~MainMenu() {
    ReleaseInstance();
}

void MainMenu::RemapReferences(const sk::CloneMap& m) {
    m.Remap(lbCoin);
    m.Remap(lbLevel);
    m.Remap(btnSettings);
    m.Remap(mainDog);
    m.Remap(animator);
    m.Remap(jumpNode);
    m.Remap(jumpBtn);
    m.Remap(jumpInput);
}

void MainMenu::Awake() {
    RegisterInstance();
    sk::Binder b(node(), "MainMenu");
    if (!lbCoin) lbCoin = b.Get<sk::Text>("Top/CoinBar/lbCoin");
    if (!lbLevel) lbLevel = b.Get<sk::Text>("btnPlay/lbLevel");
    if (!btnSettings) btnSettings = b.Get<sk::Button>("Top/btnSettings");
    if (!mainDog)
        if (sk::Node* dog = b.NodeAt("Dog")) {
            mainDog = dog->GetComponentInChildren<sk::SkeletonView>(true);
            if (!mainDog) PlaceMascot(dog);
        }
    if (!animator) animator = node()->GetComponent<sk::Animator>();
    if (!jumpNode) jumpNode = b.NodeAt("Jump");
    if (!jumpBtn) jumpBtn = b.Get<sk::Button>("Jump/jumpBtn");
    if (!jumpInput) jumpInput = b.Get<sk::InputField>("Jump/jumpInput");

    sk::Ref<MainMenu> self = this;
    auto listen = [self](sk::Button* btn, void (MainMenu::*fn)()) {
        if (btn)
            btn->AddListener([self, fn] {
                if (MainMenu* m = self.get()) (m->*fn)();
            });
    };
    listen(btnSettings.get(), &MainMenu::OnSettingsPressed);
    listen(jumpBtn.get(), &MainMenu::OnJumpPressed);
    // The scene's own bindings: the play button and the mascot.
    listen(b.Get<sk::Button>("btnPlay"), &MainMenu::OnStartPressed);
    if (sk::Node* dog = node()->FindChild("Dog")) listen(dog->GetComponent<sk::Button>(), &MainMenu::OnDogPressed);
}

void MainMenu::PlaceMascot(sk::Node* dog) {
    sk::AssetLoader* loader = sk::Svc().assets;
    if (!loader) return;
    sk::Ref<MainMenu> self = this;
    loader->InstantiateAsync(kMascotAddress, dog, [self](const sk::AssetHandle& h) {
        MainMenu* m = self.get();
        sk::Node* mascot = h.result.get();
        if (!m || !mascot) {
            if (!h.succeeded) sk::LogError("MainMenu: no mascot: " + h.error);
            return;
        }
        mascot->name = "Mascot";
        m->mainDog = mascot->GetComponent<sk::SkeletonView>();
        // If Start ran before the mascot arrived, its PlayIdle set the flag but had no figure to
        // animate, so the loop is begun here. If Start is still to come, the flag is false and
        // Start begins it.
        if (m->isLoopAnim) m->PlayIdle();
    });
}

void MainMenu::Start() {
    started_ = true;
    ReFresh();
    if (ConfigManager* cfg = ConfigManager::Instance())
        if (sk::Node* j = jumpNode.get()) j->SetActive(cfg->debug);
    PlayIdle();
    if (LogManager* log = LogManager::Instance()) {
        LogManagement::ArgDict args;
        args.Set("LevelId", DataManager::GetUnlockedLevel(0));
        log->AppendToLog("HomeEnter", std::move(args), "", "", true);
    }
}

void MainMenu::OnEnable() {
    ReFresh();
    // This also ends a pending RandomDogAnimation, whose last step would have set isLoopAnim
    // again; the check below makes up for it.
    sk::Engine::Get().routines.StopAll(node());
    // Showing the screen again cuts a random animation short; back to the idle loop so the
    // mascot keeps answering presses. Before Start the idle loop is Start's to begin.
    if (started_ && !isLoopAnim) PlayIdle();
}

void MainMenu::RefreshLanguage() {
    Localization::Translate(node());
    ReFresh();
}

namespace {
// The levels of theme 0 in the catalogue; 0 while it is not known.
int CatalogueLevels() {
    GameManager* gm = GameManager::Instance();
    return gm ? gm->LevelCount() : 0;
}
}  // namespace

// Past the last level (every level won) the label says so, and Play replays the last level.
void MainMenu::ReFresh() {
    unlockedLevel = DataManager::GetUnlockedLevel(0);
    const int levels = CatalogueLevels();
    // With 100 levels and 101 unlocked the label reads "all_levels_done" and OnStartPressed loads
    // 100. While the count is 0, both use the unlocked level as it is.
    if (sk::Text* t = lbLevel.get())
        t->text = levels > 0 && unlockedLevel > levels ? Localization::GetString("all_levels_done")
                                                       : Localization::GetString("level", unlockedLevel);
    FlushCoin();
}

void MainMenu::FlushCoin() {
    if (sk::Text* t = lbCoin.get()) t->text = std::to_string(DataManager::GetCoin());
}

void MainMenu::PlayIdle() {
    isLoopAnim = true;
    if (sk::SkeletonView* dog = mainDog.get()) (void)dog->SetAnimation(0, "idle", true);
}

void MainMenu::OnDogPressed() {
    if (!isLoopAnim) return;
    sk::Engine::Get().routines.Start(this, RandomDogAnimation());
}

// Clears isLoopAnim before waiting, so further presses are ignored until PlayIdle runs. Nothing
// here asks the skeleton when the animation ends: the waits, 2.6 s for "idle2" and 2.967 s for
// "idle3", must be adjusted along with the animations.
sk::Routine MainMenu::RandomDogAnimation() {
    const int which = sk::Rand().Range(2, 4);  // 2 or 3
    const std::string name = "idle" + std::to_string(which);
    if (sk::SkeletonView* dog = mainDog.get()) (void)dog->SetAnimation(0, name, false);
    isLoopAnim = false;
    co_await sk::Wait(which == 2 ? 2.6f : 2.967f);
    PlayIdle();
}

void MainMenu::OnSettingsPressed() {
    AudioManager::Cue(&AudioManager::PlayDialogSound);
    if (UIManager* ui = UIManager::Required())
        if (Settings* s = ui->settings.get()) s->Show();
}

void MainMenu::OnStartPressed() {
    const int levels = CatalogueLevels();
    if (GameManager* gm = GameManager::Required())
        gm->LoadLevel(0, levels > 0 && unlockedLevel > levels ? levels : unlockedLevel);
}

int MainMenu::ParseJumpLevel(const std::string& text, int levelCount) {
    int n = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, n);
    // from_chars reports empty text, leading spaces, a plus sign and numbers too large for int as
    // errors. It stops quietly at trailing characters, so "2x" is caught by comparing ptr with the
    // end.
    if (ec != std::errc{} || ptr != end) return 0;
    if (n <= 0 || n > levelCount) return 0;
    return n;
}

void MainMenu::OnJumpPressed() {
    GameManager* gm = GameManager::Required();
    sk::InputField* input = jumpInput.get();
    if (!gm || !input) return;
    // A result of 0 means invalid text and skips the load, which works because levels start at 1.
    if (const int n = ParseJumpLevel(input->text, gm->LevelCount())) gm->LoadLevel(0, n);
}

void MainMenu::PlayAnim(const std::string& animName) {
    if (sk::Animator* a = animator.get()) (void)a->Play(animName, 0, 0);
}
