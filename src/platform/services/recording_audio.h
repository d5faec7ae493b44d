#pragma once
// Audio that plays nothing and records what it was asked (headless runs and tests).
// Music never ends by itself here, looped or not.
#include <vector>

#include "platform/services/audio.h"

namespace sk {

class RecordingAudio final : public IAudio {
public:
    struct Effect {
        std::string clip;
        float volume;
    };
    struct Music {
        std::string clip;
        bool loop;
    };

    void PlayEffect(std::string_view clip, float volume) override {
        if (!paused_) effects.push_back({std::string(clip), volume});
    }
    void PlayMusic(std::string_view clip, bool loop) override {
        music.push_back({std::string(clip), loop});
        playing_ = std::string(clip);
        isPlaying_ = true;
    }
    void StopMusic() override {
        isPlaying_ = false;
        playing_.clear();
    }
    [[nodiscard]] bool IsMusicPlaying() const override { return isPlaying_; }
    [[nodiscard]] std::string CurrentMusic() const override { return playing_; }
    void SetPaused(bool paused) override { paused_ = paused; }
    [[nodiscard]] bool IsPaused() const override { return paused_; }

    std::vector<Effect> effects;  // in the order asked
    std::vector<Music> music;     // every PlayMusic call

private:
    std::string playing_;
    bool isPlaying_ = false;
    bool paused_ = false;
};

}  // namespace sk
