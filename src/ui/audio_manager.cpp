#include "ui/audio_manager.h"

#include "data/data_manager.h"
#include "platform/registry/services.h"
#include "platform/scene/node.h"
#include "platform/services/audio.h"

AudioManager::~AudioManager() {
    ReleaseInstance();
}

void AudioManager::Awake() {
    if (AudioManager* old = Instance(); old && old != this) sk::Destroy(old->node());
    RegisterInstance();
}

void AudioManager::PlayBackgroundMusic(int theme) {
    if (DataManager::GetMusicOpen() <= 0) return;
    sk::IAudio* audio = sk::Svc().audio;
    if (!audio) return;
    if (theme < 0 || musics.empty()) {
        audio->PlayMusic(bgmGeneric, true);
        return;
    }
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
