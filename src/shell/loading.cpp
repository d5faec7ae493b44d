/*
 * Shows the localized loading text and advances its dots for as long as the object is active.
 * Awake binds the nodes and sets the first text; OnEnable starts a routine that calls LoadingText
 * after each interval, and OnDisable stops it.
 */
#include "shell/loading.h"

#include <nlohmann/json.hpp>

#include "core/translate.h"
#include "data/data_manager.h"
#include "i18n/localization.h"
#include "i18n/string_keys.h"
#include "platform/engine/engine.h"
#include "platform/scene/bind.h"
#include "platform/scene/prefab.h"

void Loading::Awake() {
    sk::Binder b(node(), "Loading");
    if (!lbText) lbText = b.Get<sk::Text>("lbLoading");
    if (!bg) bg = b.Get<sk::Image>("bg");
    loadingString = Localization::GetString(kKeyIsLoading);
    if (sk::Text* t = lbText.get()) t->text = LoadingDots(loadingString, 0);
    // A first start goes straight into the tutorial level: the background sits at rest.
    if (DataManager::GetTutorialFinished() <= 0)
        if (sk::Image* image = bg.get()) {
            image->node()->SetUniformScale(1);
            image->node()->anchoredPosition = {1, 1};
        }
}

void Loading::OnEnable() {
    repeat = 0;
    // Stopping the earlier routine first keeps two of them from advancing the same counter.
    cycle_.Stop();
    cycle_ = sk::Engine::Get().routines.Start(this, Cycle());
}

void Loading::OnDisable() { cycle_.Stop(); }

sk::Routine Loading::Cycle() {
    for (;;) {
        co_await sk::Wait(kDotInterval);
        LoadingText();
    }
}

void Loading::LoadingText() {
    if (sk::Text* t = lbText.get()) t->text = LoadingDots(loadingString, repeat);
    ++repeat;
}

void Loading::RemapReferences(const sk::CloneMap& m) {
    m.Remap(lbText);
    m.Remap(bg);
}

void RegisterLoadingComponents() {
    // Reads and writes no members: Awake finds the nodes by their fixed names.
    sk::RegisterComponentType<Loading>(
        "Loading", [](const nlohmann::json&, sk::PrefabContext&) { return std::make_unique<Loading>(); },
        [](const sk::Component&, nlohmann::json&) {});
}
