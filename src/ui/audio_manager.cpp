/*
 * Chooses music clips by theme or scene kind and passes music and effects to the audio service,
 * provided the matching switch in DataManager is on and the service exists. Awake makes the newest
 * manager the registered one and reads the manifest below the content root, so SetContentRoot has
 * to run before it. ApplyManifest fills the clip tables that ThemeMusic and LevelMusic look up.
 */
#include "ui/audio_manager.h"

#include <charconv>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "data/data_manager.h"
#include "platform/core/json_limits.h"
#include "platform/core/log.h"
#include "platform/registry/services.h"
#include "platform/scene/node.h"
#include "platform/services/audio.h"

namespace {

// A function-local static is built on first use, so the root can be set before there is an
// AudioManager.
std::filesystem::path& ContentRoot() {
    static std::filesystem::path root;
    return root;
}

constexpr const char* kManifestAddress = "Audio/audio.json";

}  // namespace

AudioManager::~AudioManager() {
    ReleaseInstance();
}

void AudioManager::SetContentRoot(std::filesystem::path root) { ContentRoot() = std::move(root); }

void AudioManager::Awake() {
    // The old != this test keeps a manager that is already registered from destroying its own
    // node.
    if (AudioManager* old = Instance(); old && old != this) sk::Destroy(old->node());
    RegisterInstance();
    if (ContentRoot().empty()) return;
    const std::filesystem::path path = ContentRoot() / kManifestAddress;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        sk::LogInfo(std::string("AudioManager: no ") + kManifestAddress + "; the built-in music names stay");
        return;
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::string error;
    if (!ApplyManifest(text.str(), error))
        sk::LogError(std::string("AudioManager: ") + kManifestAddress + ": " + error + "; the built-in music names stay");
}

bool AudioManager::ApplyManifest(std::string_view text, std::string& error) {
    nlohmann::json j;
    if (!sk::ParseJsonLimited(text, j, error)) return false;
    if (!j.is_object()) {
        error = "not a JSON object";
        return false;
    }
    // Working copies: a false return further down leaves the fields untouched. The scene table
    // starts from the current loops, so a manifest without "scenes" keeps them.
    std::string menu = bgmGeneric;
    std::map<int, std::string> themes;
    std::map<std::string, std::string, std::less<>> scenes = sceneMusics;
    auto clipOf = [&error](const nlohmann::json& v, const std::string& what, std::string& out) {
        if (!v.is_string() || v.get_ref<const std::string&>().empty()) {
            error = what + " is not a clip name";
            return false;
        }
        out = v.get<std::string>();
        return true;
    };
    if (auto m = j.find("music"); m != j.end()) {
        if (!m->is_object()) {
            error = "\"music\" is not an object";
            return false;
        }
        for (auto it = m->begin(); it != m->end(); ++it) {
            const std::string& key = it.key();
            int theme = 0;
            const auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), theme);
            // The whole key must be one number: "1a" stops from_chars before the end, a value too
            // large for int sets ec, and "-2" lies below the menu's -1.
            if (ec != std::errc() || end != key.data() + key.size() || key.empty() || theme < -1) {
                error = "music key \"" + key + "\" is not a theme (-1, 0, 1, ...)";
                return false;
            }
            std::string clip;
            if (!clipOf(it.value(), "music \"" + key + "\"", clip)) return false;
            if (theme < 0)
                menu = std::move(clip);
            else
                themes[theme] = std::move(clip);
        }
        // The map's keys are sorted, unique and not negative, so there is no gap exactly when the
        // highest is the count less one: 0, 1, 2 gives 2 == 3 - 1, while 0, 2 gives 2 != 2 - 1.
        if (!themes.empty() && themes.rbegin()->first != static_cast<int>(themes.size()) - 1) {
            error = "the themes of \"music\" do not run 0, 1, 2, ... without a gap";
            return false;
        }
    }
    if (auto sc = j.find("scenes"); sc != j.end()) {
        if (!sc->is_object()) {
            error = "\"scenes\" is not an object";
            return false;
        }
        // A "scenes" object replaces the whole table rather than adding to it, so an empty one
        // removes the current loops.
        scenes.clear();
        for (auto it = sc->begin(); it != sc->end(); ++it) {
            std::string clip;
            if (it.key().empty()) {
                error = "\"scenes\" has an empty scene kind";
                return false;
            }
            if (!clipOf(it.value(), "scene \"" + it.key() + "\"", clip)) return false;
            scenes[it.key()] = std::move(clip);
        }
    }
    bgmGeneric = std::move(menu);
    // A manifest that names only "-1" changes the menu clip and keeps the theme list. Otherwise
    // the map's order puts theme i at index i.
    if (!themes.empty()) {
        musics.clear();
        for (auto& [theme, clip] : themes) musics.push_back(std::move(clip));
    }
    sceneMusics = std::move(scenes);
    return true;
}

const std::string& AudioManager::ThemeMusic(int theme) const {
    if (theme < 0 || musics.empty()) return bgmGeneric;
    // With two clips, theme 1 gives index 1 and theme 5 also gives 1, the last. The empty list
    // returned above, so size() - 1 cannot wrap around.
    const size_t i = static_cast<size_t>(theme) < musics.size() ? static_cast<size_t>(theme) : musics.size() - 1;
    return musics[i];
}

const std::string& AudioManager::LevelMusic(int theme, std::string_view sceneKind) const {
    if (!sceneKind.empty())
        if (auto it = sceneMusics.find(sceneKind); it != sceneMusics.end()) return it->second;
    return ThemeMusic(theme);
}

void AudioManager::PlayBackgroundMusic(int theme) {
    if (DataManager::GetMusicOpen() <= 0) return;
    sk::IAudio* audio = sk::Svc().audio;
    if (!audio) return;
    audio->PlayMusic(ThemeMusic(theme), true);
}

void AudioManager::PlayLevelMusic(int theme, std::string_view sceneKind) {
    if (DataManager::GetMusicOpen() <= 0) return;
    sk::IAudio* audio = sk::Svc().audio;
    if (!audio) return;
    const std::string& clip = LevelMusic(theme, sceneKind);
    // Only for the log lines: it repeats LevelMusic's lookup to tell why this clip was chosen.
    const std::string why = sceneKind.empty() ? "a level without a scene kind"
                            : sceneMusics.count(sceneKind) ? "scene kind \"" + std::string(sceneKind) + "\""
                                                           : "scene kind \"" + std::string(sceneKind) + "\" has no loop";
    // Clip names are compared, not scene kinds, so two kinds that share a loop also pass into each
    // other without a restart.
    if (audio->IsMusicPlaying() && audio->CurrentMusic() == clip) {
        sk::LogInfo("Music: " + clip + " goes on (" + why + ")");
        return;
    }
    sk::LogInfo("Music: " + clip + " starts (" + why + ")");
    audio->PlayMusic(clip, true);
}

void AudioManager::StopBackgroundMusic() {
    // The music switch is not asked here, so a track can still be stopped after the switch has
    // been turned off.
    if (sk::IAudio* audio = sk::Svc().audio) audio->StopMusic();
}

void AudioManager::PlayAudio(const std::string& audioClip, float volume) {
    if (DataManager::GetSoundOpen() <= 0) return;
    if (sk::IAudio* audio = sk::Svc().audio) audio->PlayEffect(audioClip, volume);
}
