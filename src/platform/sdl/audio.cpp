/*
 * Plays sound effects and one music track through SDL_mixer and limits the mixed output. The
 * constructor opens the device; if that fails, open_ stays false and the play calls do nothing.
 * PlayEffect and PlayMusic get their clips from Effect and Music, which find the file with Resolve
 * and keep the decoded result for the next call. Limit runs on the mixer's audio thread for every
 * output buffer, while the rest is driven by the caller.
 */
#include "platform/sdl/audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "platform/core/log.h"

namespace sk::sdl {

namespace fs = std::filesystem;

namespace {

// Headroom: the mixer sums music and effects at kMixGain of their level, so that
// several sounds at once stay below full scale where it clamps; the limiter on the
// mixed output brings the level back up by kMakeup and holds every peak under
// kCeiling, easing back over about a tenth of a second after a loud moment.
constexpr float kMixGain = 0.4f;
constexpr float kMakeup = 2.0f;
constexpr float kCeiling = 0.89f;  // -1 dBFS
// Share of the remaining distance to full gain recovered per frame: a time constant of 5000
// frames, about 0.11 s at 44100 Hz.
constexpr float kRelease = 0.0002f;

}  // namespace

// Works on interleaved 16-bit stereo only, which is why the constructor checks the format before
// installing it. The gain lives in the object so that it carries over from one buffer to the next.
void Audio::Limit(void* self, uint8_t* stream, int len) {
    float& gain = static_cast<Audio*>(self)->limiterGain_;
    auto* s = reinterpret_cast<int16_t*>(stream);
    const int frames = len / int(sizeof(int16_t) * 2);
    for (int f = 0; f < frames; ++f) {
        const float l = s[f * 2] / 32768.0f * kMakeup, r = s[f * 2 + 1] / 32768.0f * kMakeup;
        const float peak = std::max(std::fabs(l), std::fabs(r));
        const float want = peak > kCeiling ? kCeiling / peak : 1.0f;
        // The gain falls at once but recovers slowly. A sample of 16384 becomes 1.0 after makeup,
        // so want is 0.89 and the output peaks at 0.89 of full scale. As the gain never exceeds
        // want, the conversion back to 16 bits cannot overflow.
        gain = std::min(want, gain + (1.0f - gain) * kRelease);
        s[f * 2] = static_cast<int16_t>(std::lround(l * gain * 32767.0f));
        s[f * 2 + 1] = static_cast<int16_t>(std::lround(r * gain * 32767.0f));
    }
}

Audio::Audio(std::string contentRoot) : root_(std::move(contentRoot)) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        LogError(std::string("audio: no audio device, playing silence: ") + SDL_GetError());
        return;
    }
    // Kept apart from open_, so the destructor shuts the subsystem down even when opening the
    // device fails below.
    audioStarted_ = true;
    Mix_Init(MIX_INIT_OGG);
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        LogError(std::string("audio: no audio device, playing silence: ") + Mix_GetError());
        return;
    }
    int rate = 0, channels = 0;
    Uint16 format = 0;
    // Lowered levels and limiter go together: without the limiter's makeup the lowered mix would
    // just be quiet, so any other format plays at normal level. The level here is 0.4 of 128,
    // rounded to 51.
    if (Mix_QuerySpec(&rate, &format, &channels) && format == AUDIO_S16SYS && channels == 2) {
        Mix_SetPostMix(&Audio::Limit, this);
        const int level = static_cast<int>(std::lround(kMixGain * MIX_MAX_VOLUME));
        Mix_MasterVolume(level);  // every effect channel
        Mix_VolumeMusic(level);
    }
    open_ = true;
    Mix_AllocateChannels(kChannels);
    started_.assign(kChannels, 0);
}

Audio::~Audio() {
    if (open_) {
        // The hook holds a pointer to this object, so it is removed first. Playback stops before
        // the clips are released, and the clips are released before the mixer closes.
        Mix_SetPostMix(nullptr, nullptr);
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
    }
    effects_.clear();
    music_.clear();
    if (open_) Mix_CloseAudio();
    if (audioStarted_) {
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

// A clip with a folder or extension is taken relative to the root: "Sfx/pop" tries that path, then
// with .wav, then .ogg. A bare "pop" is looked up in Audio, .wav first, and bare music in
// Audio/Music, .ogg first. Empty when no candidate exists.
std::string Audio::Resolve(std::string_view clip, bool music) const {
    fs::path name(clip);
    std::vector<fs::path> tries;
    if (name.has_extension() || name.has_parent_path()) {
        tries.push_back(fs::path(root_) / name);
        if (!name.has_extension())
            for (const char* ext : {".wav", ".ogg"}) tries.push_back(fs::path(root_) / (std::string(clip) + ext));
    } else if (music) {
        for (const char* ext : {".ogg", ".wav"}) tries.push_back(fs::path(root_) / "Audio" / "Music" / (std::string(clip) + ext));
    } else {
        for (const char* ext : {".wav", ".ogg"}) tries.push_back(fs::path(root_) / "Audio" / (std::string(clip) + ext));
    }
    for (auto& p : tries)
        if (fs::exists(p)) return p.string();
    return {};
}

Mix_Chunk* Audio::Effect(std::string_view clip) {
    auto it = effects_.find(clip);
    if (it != effects_.end()) return it->second.get();
    ChunkPtr chunk;
    std::string path = Resolve(clip, false);
    if (path.empty()) LogError("audio: no sound file for \"" + std::string(clip) + "\" under " + root_ + "/Audio");
    else if (!(chunk = ChunkPtr(Mix_LoadWAV(path.c_str()))))
        LogError("audio: cannot decode " + path + ": " + Mix_GetError());
    // A failed load is stored as null too, so a missing clip is logged once and the disk is not
    // searched again on each play.
    return effects_.emplace(std::string(clip), std::move(chunk)).first->second.get();
}

_Mix_Music* Audio::Music(std::string_view clip) {
    auto it = music_.find(clip);
    if (it != music_.end()) return it->second.get();
    MusicPtr m;
    std::string path = Resolve(clip, true);
    if (path.empty()) LogError("audio: no music file for \"" + std::string(clip) + "\" under " + root_ + "/Audio/Music");
    else if (!(m = MusicPtr(Mix_LoadMUS(path.c_str()))))
        LogError("audio: cannot decode " + path + ": " + Mix_GetError());
    return music_.emplace(std::string(clip), std::move(m)).first->second.get();
}

void Audio::PlayEffect(std::string_view clip, float volume) {
    if (!open_ || paused_) return;
    Mix_Chunk* chunk = Effect(clip);
    if (!chunk) return;
    int channel = -1;
    for (int c = 0; c < kChannels && channel < 0; ++c)
        if (!Mix_Playing(c)) channel = c;
    if (channel < 0) {
        // With all channels busy, the lowest serial marks the effect that started longest ago, and
        // it gives way to the new one.
        channel = static_cast<int>(std::min_element(started_.begin(), started_.end()) - started_.begin());
        Mix_HaltChannel(channel);
    }
    // Volumes outside 0..1 are clamped; 0.5 becomes 64 of 128.
    Mix_Volume(channel, static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME)));
    if (Mix_PlayChannel(channel, chunk, 0) < 0) {
        LogError("audio: cannot play \"" + std::string(clip) + "\": " + Mix_GetError());
        return;
    }
    started_[static_cast<size_t>(channel)] = ++serial_;
}

void Audio::PlayMusic(std::string_view clip, bool loop) {
    // Cleared up front, so every failure below leaves no current music. A clip that cannot be
    // loaded also stops the track that was playing.
    current_.clear();
    if (!open_) return;
    _Mix_Music* m = Music(clip);
    if (!m) {
        Mix_HaltMusic();
        return;
    }
    // Mix_PlayMusic restarts from the beginning even when this music is already playing.
    if (Mix_PlayMusic(m, loop ? -1 : 0) != 0) {
        LogError("audio: cannot play music \"" + std::string(clip) + "\": " + Mix_GetError());
        return;
    }
    current_ = std::string(clip);
}

void Audio::StopMusic() {
    if (open_) Mix_HaltMusic();
    current_.clear();
}

// current_ keeps its name after a track that does not loop runs out, so the mixer has to be asked
// as well.
bool Audio::IsMusicPlaying() const { return open_ && !current_.empty() && Mix_PlayingMusic() != 0; }

std::string Audio::CurrentMusic() const { return IsMusicPlaying() ? current_ : std::string(); }

void Audio::SetPaused(bool paused) {
    if (paused == paused_) return;
    // Recorded even without a device. While it is set, PlayEffect drops new effects instead of
    // saving them for later.
    paused_ = paused;
    if (!open_) return;
    if (paused) {
        Mix_Pause(-1);
        Mix_PauseMusic();
    } else {
        Mix_Resume(-1);
        Mix_ResumeMusic();
    }
}

}  // namespace sk::sdl
