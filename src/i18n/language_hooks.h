#pragma once
// What the language list reaches outside this folder: the button sound of a press, and the
// re-labelling of the open screens once a language is picked. The UI manager subscribes its
// RefreshLanguage here (the screens it names re-label at once, open or closed); anything else
// that must follow a language change at once may subscribe too. Other dialogs take the new
// language the next time they are shown.
#include <functional>
#include <vector>

#include "platform/core/object.h"

class LanguageHooks {
public:
    LanguageHooks() = delete;

    // `refresh` runs on every language pick for as long as `owner` exists; subscriptions
    // run in the order they were made. A second subscription of the same owner replaces
    // the first.
    static void SubscribeRefresh(const sk::Object* owner, std::function<void()> refresh);
    static void UnsubscribeRefresh(const sk::Object* owner);
    // Runs the subscriptions. A subscription made or dropped while they run takes effect
    // from the next run.
    static void RunRefresh();

    // The click of a language item (the audio manager's button sound).
    static void SetButtonSound(std::function<void()> play);
    static void PlayButtonSound();

    // Drops every subscription and the sound (tests, scene teardown).
    static void Clear();
};
