/*
 * Plays a clip only when the stored music or sound switch is above zero and an audio service
 * exists; otherwise the request is dropped without an error.
 */
#include "shell/audio_manager.h"

#include "data/data_manager.h"
#include "platform/registry/services.h"
#include "platform/scene/node.h"
#include "platform/services/audio.h"

AudioManager* AudioManager::_instance = nullptr;

AudioManager::~AudioManager() {
    // An older instance destroyed after a newer one took over leaves the newer pointer alone.
    if (_instance == this) _instance = nullptr;
}

void AudioManager::Awake() {
    if (_instance && _instance != this) sk::Destroy(_instance->node());
    _instance = this;
}

void AudioManager::PlayBackgroundMusic(int theme) {
    if (DataManager::GetMusicOpen() <= 0) return;
    sk::IAudio* audio = sk::Svc().audio;
    if (!audio) return;
    if (theme < 0 || musics.empty()) {
        audio->PlayMusic(bgmGeneric, true);
        return;
    }
    // Clamps to the last clip: with two listed, theme 5 gives index 1. The empty list returned
    // above, so size() - 1 cannot wrap.
    size_t i = static_cast<size_t>(theme) < musics.size() ? static_cast<size_t>(theme) : musics.size() - 1;
    audio->PlayMusic(musics[i], true);
}

void AudioManager::StopBackgroundMusic() {
    if (sk::IAudio* audio = sk::Svc().audio) audio->StopMusic();
}

void AudioManager::PlayAudio(const std::string& audioClip, float volume) {
    if (DataManager::GetSoundOpen() <= 0) return;
    if (sk::IAudio* audio = sk::Svc().audio) audio->PlayEffect(audioClip, volume);
}
