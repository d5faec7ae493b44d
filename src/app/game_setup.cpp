/*
 * Registers the component types first, then gives localization and audio the same content root.
 */
#include "app/game_setup.h"

#include "i18n/localization.h"
#include "shell/register_game.h"
#include "ui/audio_manager.h"

namespace sk::app {

void SetUpGame(const std::filesystem::path& contentRoot) {
    RegisterGameComponents();
    Localization::SetContentRoot(contentRoot);
    AudioManager::SetContentRoot(contentRoot);
}

}  // namespace sk::app
