#pragma once
// Sound: an effects source for one-shots, which overlap, and a music source playing one
// clip at a time. Clips are named by their address under Audio/.
#include <string>
#include <string_view>

namespace sk {

class IAudio {
public:
    virtual ~IAudio() = default;
    // Starts a one-shot at `volume` (0..1) without stopping those already playing.
    virtual void PlayEffect(std::string_view clip, float volume) = 0;
    // Plays `clip` from its beginning, replacing the current music.
    virtual void PlayMusic(std::string_view clip, bool loop) = 0;
    virtual void StopMusic() = 0;
    [[nodiscard]] virtual bool IsMusicPlaying() const = 0;
    // The clip last given to PlayMusic while it plays; empty otherwise.
    [[nodiscard]] virtual std::string CurrentMusic() const = 0;
    // Holds every sound where it is (a full-screen ad covers the game), and lets it go on
    // from there; one-shots asked for meanwhile are not played.
    virtual void SetPaused(bool paused) = 0;
    [[nodiscard]] virtual bool IsPaused() const = 0;
};

}  // namespace sk
