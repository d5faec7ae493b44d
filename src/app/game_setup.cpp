#include "app/game_setup.h"

#include <optional>
#include <string>

#include "i18n/language_hooks.h"
#include "i18n/localization.h"
#include "i18n/string_keys.h"
#include "shell/register_game.h"
#include "telemetry/telemetry_hooks.h"
#include "ui/audio_manager.h"

namespace sk::app {

void SetUpGame(const std::filesystem::path& contentRoot) {
    RegisterGameComponents();
    Localization::SetContentRoot(contentRoot);
    TelemetryHooks::Current().languageId = []() -> std::optional<std::string> {
        std::string id = Localization::GetString(kKeyLanguageId);
        if (id.empty()) return std::nullopt;
        return id;
    };
    LanguageHooks::SetButtonSound([] {
        if (AudioManager* a = AudioManager::Instance()) a->PlayAudio(a->btnPressed);
    });
}

}  // namespace sk::app
