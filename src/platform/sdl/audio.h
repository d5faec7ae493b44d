#pragma once
// Sound through SDL_mixer, behind sk::IAudio. The app makes one with the content root and
// hands it to the game's audio manager. Effects overlap on kChannels mixer channels (when
// all are busy the one started longest ago is cut); one music stream plays at a time.
// Clips are found by name under the content root: effects at Audio/{name}.wav (or .ogg),
// music at Audio/Music/{name}.ogg (or .wav); a name with an extension or a folder is used
// as given. Each file is decoded once and kept. With no audio device, or a clip that is
// missing or will not decode, the call is silent and says why once on the console.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services/audio.h"
#include "platform/sdl/handles.h"

namespace sk::sdl {

class Audio final : public IAudio {
public:
    static constexpr int kChannels = 8;

    explicit Audio(std::string contentRoot);
    ~Audio() override;
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    // False when no device could be opened (everything is then silent).
    [[nodiscard]] bool hasDevice() const { return open_; }

    void PlayEffect(std::string_view clip, float volume) override;
    void PlayMusic(std::string_view clip, bool loop) override;
    void StopMusic() override;
    [[nodiscard]] bool IsMusicPlaying() const override;
    [[nodiscard]] std::string CurrentMusic() const override;
    void SetPaused(bool paused) override;
    [[nodiscard]] bool IsPaused() const override { return paused_; }

private:
    [[nodiscard]] std::string Resolve(std::string_view clip, bool music) const;
    Mix_Chunk* Effect(std::string_view clip);
    _Mix_Music* Music(std::string_view clip);

    // Post-mix limiter on the device's 16-bit stereo stream (see audio.cpp).
    static void Limit(void* self, uint8_t* stream, int len);

    std::string root_;
    float limiterGain_ = 1;   // the limiter's current gain, touched only on the audio thread
    bool open_ = false;
    bool audioStarted_ = false;
    std::map<std::string, ChunkPtr, std::less<>> effects_;  // null: failed, said once
    std::map<std::string, MusicPtr, std::less<>> music_;
    std::vector<uint64_t> started_;  // per channel: order in which its effect started
    uint64_t serial_ = 0;
    std::string current_;
    bool paused_ = false;
};

}  // namespace sk::sdl
