// The generated music and every generated sound cue, played together through
// the game's SDL audio path and recorded by SDL's disk driver, never reach
// full scale.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/sdl/audio.h"

namespace fs = std::filesystem;

TEST(GeneratedMix, EveryCueOverTheLevelMusicLeavesHeadroom) {
    const fs::path content = fs::path(SK_BINARY_DIR) / "content";
    std::ifstream manifest(content / "Audio" / "audio.json");
    ASSERT_TRUE(manifest) << "build the content target first: no " << (content / "Audio" / "audio.json");
    const auto audio = nlohmann::json::parse(manifest);
    // SDL reads its driver choice when audio starts, so both variables below must be set before
    // the Audio object is built.
    const fs::path out = fs::temp_directory_path() / ("sk_mix_" + std::to_string(::getpid()) + ".raw");
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    size_t cues = 0;
    {
        // The inner scope destroys the Audio object before the recording is measured and read, so
        // nothing is still writing to it.
        sk::sdl::Audio a(content.string());
        ASSERT_TRUE(a.hasDevice());
        a.PlayMusic(audio["music"]["0"].get<std::string>(), true);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // Cues close together, as when finds, flights and the win fanfare pile up.
        for (const auto& clip : audio["clips"]) {
            a.PlayEffect(clip.get<std::string>(), 1.0f);
            ++cues;
            // A cue longer than 110 ms is still sounding when the next one starts, which is what
            // makes them add up.
            std::this_thread::sleep_for(std::chrono::milliseconds(110));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    }
    ::unsetenv("SDL_AUDIODRIVER");
    ::unsetenv("SDL_DISKAUDIOFILE");
    ASSERT_GT(cues, 20u);
    std::vector<int16_t> pcm(size_t(fs::file_size(out)) / 2);
    std::ifstream(out, std::ios::binary).read(reinterpret_cast<char*>(pcm.data()), std::streamsize(pcm.size() * 2));
    fs::remove(out);
    // 264600 samples, three seconds of two channels at 44100 Hz; 21 cues already take about 4.1 s
    // with the pauses. It also rules out dividing by zero below.
    ASSERT_GT(pcm.size(), size_t(44100 * 2 * 3)) << "the recording is shorter than the cues";
    size_t clipped = 0;
    double sum = 0;
    int peak = 0;
    for (int16_t v : pcm) {
        if (v >= 32767 || v <= -32767) ++clipped;
        sum += double(v) * v;
        // Widened to int first, because the magnitude of -32768 does not fit in 16 bits.
        peak = std::max(peak, std::abs(int(v)));
    }
    // Level relative to full scale: -30 dB is an RMS of about 1036 out of 32768. Pure silence
    // gives minus infinity and fails the check below.
    const double rmsDb = 20 * std::log10(std::sqrt(sum / double(pcm.size())) / 32768.0);
    RecordProperty("rms_dbfs", std::to_string(rmsDb));
    RecordProperty("peak", peak);
    EXPECT_EQ(clipped, 0u) << "samples at full scale out of " << pcm.size();
    EXPECT_GT(rmsDb, -30.0) << "the mix is close to silent";
}
