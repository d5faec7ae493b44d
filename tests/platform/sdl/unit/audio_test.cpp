/*
 * Builds a small tree of sine-wave WAV files in a temporary directory, starts Audio on it and
 * checks what plays by asking both Audio and SDL_mixer. The fixture swaps in a log sink that
 * collects error lines, so a test can also say how many errors it expects and what the first one
 * holds. SDL picks its audio driver when audio is opened, so the tests set SDL_AUDIODRIVER before
 * they construct Audio. Clip lengths are chosen against the waits: 2 s outlasts the overlap test,
 * 0.2 s ends or loops within the music test.
 */
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/log.h"
#include "platform/sdl/audio.h"

namespace fs = std::filesystem;
using sk::sdl::Audio;

namespace {

// Writes a mono 16-bit PCM file holding a 440 Hz tone. For 0.2 s that is 4410 samples, 8820 bytes
// of data.
void WriteWav(const fs::path& path, float seconds) {
    const uint32_t rate = 22050, samples = static_cast<uint32_t>(seconds * rate);
    std::vector<int16_t> data(samples);
    for (uint32_t i = 0; i < samples; ++i)
        data[i] = static_cast<int16_t>(8000 * std::sin(static_cast<double>(i) * 440.0 * 6.2831853 / rate));
    // Both helpers copy the integer's bytes in host order, which gives WAV's little-endian fields
    // on a little-endian machine.
    auto put32 = [](std::ofstream& o, uint32_t v) { o.write(reinterpret_cast<const char*>(&v), 4); };
    auto put16 = [](std::ofstream& o, uint16_t v) { o.write(reinterpret_cast<const char*>(&v), 2); };
    fs::create_directories(path.parent_path());
    std::ofstream o(path, std::ios::binary);
    o.write("RIFF", 4);
    // The RIFF size leaves out the first 8 bytes of the file: 36 more header bytes plus the data,
    // 8856 for 0.2 s.
    put32(o, 36 + samples * 2);
    o.write("WAVEfmt ", 8);
    put32(o, 16);
    put16(o, 1);
    put16(o, 1);
    put32(o, rate);
    put32(o, rate * 2);
    put16(o, 2);
    put16(o, 16);
    o.write("data", 4);
    put32(o, samples * 2);
    o.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(samples * 2));
}

struct AudioFixture : ::testing::Test {
    // The process id keeps test processes running side by side out of each other's files.
    fs::path root = fs::temp_directory_path() / ("sk_audio_" + std::to_string(::getpid()));
    std::vector<std::string> errors;
    sk::LogSink previous;
    void SetUp() override {
        WriteWav(root / "Audio" / "clipCollect.wav", 2.0f);
        WriteWav(root / "Audio" / "Music" / "short.wav", 0.2f);
        WriteWav(root / "Audio" / "Music" / "theme.wav", 0.2f);
        fs::create_directories(root / "Audio");
        // The name resolves to a file, but its contents fail to decode, which is a different error
        // from a missing clip.
        std::ofstream(root / "Audio" / "broken.wav") << "RIFF not really";
        previous = sk::SetLogSink([this](sk::LogLevel l, std::string_view s) {
            if (l == sk::LogLevel::Error) errors.emplace_back(s);
        });
    }
    void TearDown() override {
        // The sink captures this fixture, so the previous one must be back before the fixture is
        // destroyed.
        sk::SetLogSink(previous);
        ::unsetenv("SDL_AUDIODRIVER");
        fs::remove_all(root);
    }
    static bool WaitFor(const std::function<bool()>& done, double seconds) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // One last check after the deadline counts a condition that came true during the final
        // sleep.
        return done();
    }
};

TEST_F(AudioFixture, EffectsOverlapAndTheOldestIsCutWhenAllChannelsPlay) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    Audio audio(root.string());
    ASSERT_TRUE(audio.hasDevice());
    for (int i = 0; i < Audio::kChannels; ++i) audio.PlayEffect("clipCollect", 0.5f);
    EXPECT_EQ(Mix_Playing(-1), Audio::kChannels);
    // 50 ms is far less than the 2 s clip, so no channel has run out by itself when the next
    // effect asks for one.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    audio.PlayEffect("clipCollect", 1.0f);  // takes channel 0, the first started
    EXPECT_EQ(Mix_Playing(-1), Audio::kChannels);
    // A volume of -1 reads without setting. Full volume on channel 0 and half on channel 1 show
    // that the new effect replaced the first one alone.
    EXPECT_EQ(Mix_Volume(0, -1), MIX_MAX_VOLUME);
    EXPECT_EQ(Mix_Volume(1, -1), MIX_MAX_VOLUME / 2);
    EXPECT_TRUE(errors.empty());
}

TEST_F(AudioFixture, MusicLoopsOrEndsAndStops) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    Audio audio(root.string());
    ASSERT_TRUE(audio.hasDevice());
    audio.PlayMusic("short", false);
    EXPECT_TRUE(audio.IsMusicPlaying());
    EXPECT_EQ(audio.CurrentMusic(), "short");
    // The track lasts 0.2 s; the 3 s limit leaves room for a slow machine, and the wait returns as
    // soon as the music ends.
    EXPECT_TRUE(WaitFor([&] { return !audio.IsMusicPlaying(); }, 3.0));
    EXPECT_EQ(audio.CurrentMusic(), "");

    audio.PlayMusic("theme", true);
    std::this_thread::sleep_for(std::chrono::milliseconds(600));  // three times its length
    EXPECT_TRUE(audio.IsMusicPlaying());
    audio.StopMusic();
    EXPECT_FALSE(audio.IsMusicPlaying());
    EXPECT_TRUE(errors.empty());
}

TEST_F(AudioFixture, BadInputIsSilentWithOneClearError) {
    struct Case {
        const char* driver;
        const char* clip;
        const char* errorHas;
    };
    const Case cases[] = {{"nosuchdriver", "clipCollect", "no audio device"},
                          {"dummy", "missing", "no sound file for \"missing\""},
                          {"dummy", "broken", "cannot decode"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clip);
        // Cleared before Audio is constructed, so an error logged while opening the device counts
        // for this case.
        errors.clear();
        ::setenv("SDL_AUDIODRIVER", c.driver, 1);
        Audio audio(root.string());
        // Repeating the same failing clip shows that its error is not logged again each time.
        for (int i = 0; i < 3; ++i) audio.PlayEffect(c.clip, 1);
        audio.PlayMusic(c.clip, true);
        EXPECT_FALSE(audio.IsMusicPlaying());
        ASSERT_FALSE(errors.empty());
        EXPECT_NE(errors.front().find(c.errorHas), std::string::npos) << errors.front();
        EXPECT_LE(errors.size(), 2u);  // once for the effect, once for the music lookup
    }
}

}  // namespace
