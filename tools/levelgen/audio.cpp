// Sound cues and music, synthesised: 22050 Hz, 16-bit mono WAV.
#include "rng.h"
#include "tasks.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <vector>

namespace levelgen {

namespace fs = std::filesystem;

namespace {

constexpr int kRate = 22050;
constexpr float kTau = 6.2831853f;

using Buf = std::vector<float>;

float Note(float midi) { return 440.0f * std::pow(2.0f, (midi - 69) / 12.0f); }

// Adds a tone: sine with a few harmonics, exponential decay, short attack.
void Tone(Buf& b, float start, float dur, float freq, float amp, float decay, float bright = 0.3f, float slide = 0) {
    const int s0 = int(start * kRate), n = int(dur * kRate);
    if (int(b.size()) < s0 + n) b.resize(size_t(s0 + n), 0);
    float phase = 0;
    for (int i = 0; i < n; ++i) {
        const float t = float(i) / kRate;
        const float f = freq * (1 + slide * t / dur);
        phase += kTau * f / kRate;
        const float env = std::min(1.0f, t / 0.004f) * std::exp(-t * decay) * std::min(1.0f, (dur - t) / 0.01f);
        const float v = std::sin(phase) + bright * std::sin(2 * phase) * 0.5f + bright * bright * std::sin(3 * phase) * 0.3f;
        b[size_t(s0 + i)] += amp * env * v;
    }
}

// A bell: inharmonic partials, for chimes, sparkles and coins.
void Bell(Buf& b, float start, float freq, float amp, float decay = 6) {
    Tone(b, start, 1.2f, freq, amp, decay, 0.1f);
    Tone(b, start, 0.8f, freq * 2.76f, amp * 0.35f, decay * 1.8f, 0);
    Tone(b, start, 0.5f, freq * 5.4f, amp * 0.15f, decay * 3, 0);
}

void Noise(Buf& b, float start, float dur, float amp, float decay, uint64_t seed, float lowpass = 0.3f) {
    Rng r(seed);
    const int s0 = int(start * kRate), n = int(dur * kRate);
    if (int(b.size()) < s0 + n) b.resize(size_t(s0 + n), 0);
    float lp = 0;
    for (int i = 0; i < n; ++i) {
        const float t = float(i) / kRate;
        lp += lowpass * (r.Range(-1, 1) - lp);
        b[size_t(s0 + i)] += amp * lp * std::exp(-t * decay) * std::min(1.0f, t / 0.003f);
    }
}

void WriteWav(const fs::path& p, Buf b, float gain = 0.8f) {
    float peak = 1e-6f;
    for (float v : b) peak = std::max(peak, std::fabs(v));
    const float k = gain / peak;
    std::vector<int16_t> pcm(b.size());
    for (size_t i = 0; i < b.size(); ++i) pcm[i] = int16_t(std::lround(std::clamp(b[i] * k, -1.0f, 1.0f) * 32767));
    std::ofstream f(p, std::ios::binary);
    auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    const uint32_t bytes = uint32_t(pcm.size() * 2);
    f.write("RIFF", 4);
    u32(36 + bytes);
    f.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(kRate);
    u32(kRate * 2);
    u16(2);
    u16(16);
    f.write("data", 4);
    u32(bytes);
    f.write(reinterpret_cast<const char*>(pcm.data()), std::streamsize(bytes));
    if (!f) throw std::runtime_error("cannot write " + p.string());
}

void Arp(Buf& b, float start, std::initializer_list<float> notes, float step, float amp, float decay = 8) {
    float t = start;
    for (float n : notes) {
        Bell(b, t, Note(n), amp, decay);
        t += step;
    }
}

// A looping track: soft pad chords, a plucked arpeggio and a round bass.
Buf Music(const std::vector<std::array<float, 4>>& chords, float bpm, int bars, uint64_t seed, float root) {
    const float beat = 60.0f / bpm, bar = beat * 4;
    Buf b(size_t(bar * bars * kRate) + 1, 0);
    Rng r(seed);
    for (int i = 0; i < bars; ++i) {
        const auto& ch = chords[size_t(i) % chords.size()];
        const float t0 = i * bar;
        for (float n : ch) Tone(b, t0, bar, Note(root + n), 0.05f, 0.6f, 0.15f);  // pad
        Tone(b, t0, beat * 1.8f, Note(root + ch[0] - 12), 0.22f, 2.5f, 0.4f);       // bass
        Tone(b, t0 + beat * 2, beat * 1.8f, Note(root + ch[0] - 12), 0.16f, 2.5f, 0.4f);
        for (int k = 0; k < 8; ++k) {
            if (r.Chance(0.2f)) continue;
            const float n = ch[size_t(k % 4)] + (k >= 4 ? 12 : 0);
            Bell(b, t0 + k * beat / 2, Note(root + 12 + n), 0.07f, 5);
        }
        if (i % 2 == 1) Bell(b, t0 + beat * 3, Note(root + 24 + ch[r.Int(0, 3)]), 0.05f, 4);
    }
    // The tail of the last bar rings into the first so the loop point is seamless.
    const size_t loop = size_t(bar * bars * kRate);
    if (b.size() > loop) {
        for (size_t i = loop; i < b.size(); ++i) b[i - loop] += b[i];
        b.resize(loop);
    }
    return b;
}

}  // namespace

void WriteAudio(const std::string& contentRoot) {
    const fs::path dir = fs::path(contentRoot) / "Audio";
    fs::create_directories(dir / "Music");
    std::vector<std::pair<std::string, std::function<void(Buf&)>>> cues = {
        {"btnPressed", [](Buf& b) { Tone(b, 0, 0.09f, 880, 0.6f, 40, 0.2f, -0.3f); Noise(b, 0, 0.02f, 0.2f, 200, 1); }},
        {"itemPressed", [](Buf& b) { Tone(b, 0, 0.12f, 660, 0.6f, 30, 0.3f, 0.2f); }},
        {"dialog", [](Buf& b) { Tone(b, 0, 0.25f, 520, 0.5f, 12, 0.2f, 0.6f); Bell(b, 0.06f, 1040, 0.2f, 10); }},
        {"clipBox", [](Buf& b) { Noise(b, 0, 0.15f, 0.5f, 30, 2, 0.15f); Tone(b, 0, 0.2f, 180, 0.5f, 20, 0.5f); }},
        {"clipCollect", [](Buf& b) { Arp(b, 0, {84, 88, 91}, 0.05f, 0.4f, 9); }},
        {"clipWin", [](Buf& b) { Arp(b, 0, {72, 76, 79, 84, 88}, 0.1f, 0.4f, 4); }},
        {"clipError", [](Buf& b) { Tone(b, 0, 0.3f, 140, 0.5f, 6, 0.9f, -0.2f); Tone(b, 0, 0.3f, 147, 0.4f, 6, 0.9f, -0.2f); }},
        {"clipOpenGiftBox", [](Buf& b) { Noise(b, 0, 0.3f, 0.4f, 10, 3); Arp(b, 0.1f, {79, 84, 88, 91, 96}, 0.06f, 0.35f, 5); }},
        {"clipBoxFly", [](Buf& b) { Noise(b, 0, 0.6f, 0.6f, 4, 4, 0.08f); Tone(b, 0, 0.6f, 300, 0.2f, 3, 0.1f, 1.5f); }},
        {"clipBoxOpen", [](Buf& b) { Tone(b, 0, 0.15f, 220, 0.5f, 20, 0.5f); Arp(b, 0.08f, {84, 91, 96}, 0.05f, 0.3f, 6); }},
        {"clipCoinCollect", [](Buf& b) { Bell(b, 0, Note(95), 0.4f, 12); Bell(b, 0.05f, Note(100), 0.4f, 10); }},
        {"clipCoinShow", [](Buf& b) { Arp(b, 0, {88, 91, 95, 100}, 0.04f, 0.3f, 8); }},
        {"clipFiveStarClick", [](Buf& b) { Bell(b, 0, Note(93), 0.5f, 9); }},
        {"clipGiftbox_down", [](Buf& b) { Tone(b, 0, 0.2f, 200, 0.6f, 18, 0.4f, -0.4f); Bell(b, 0.02f, Note(88), 0.25f, 10); }},
        {"clipGiftbox_show", [](Buf& b) { Tone(b, 0, 0.3f, 400, 0.4f, 8, 0.2f, 0.8f); Bell(b, 0.15f, Note(91), 0.3f, 8); }},
        {"clipHint", [](Buf& b) { Arp(b, 0, {79, 86, 91, 98}, 0.07f, 0.35f, 5); }},
        {"clipItem_finish", [](Buf& b) { Bell(b, 0, Note(91), 0.4f, 7); Bell(b, 0.07f, Note(96), 0.35f, 6); }},
        {"clipLevel_finish", [](Buf& b) { Arp(b, 0, {72, 76, 79, 84}, 0.12f, 0.35f, 3); for (float n : {72.f, 76.f, 79.f, 84.f}) Tone(b, 0.5f, 1.2f, Note(n), 0.12f, 2, 0.3f); }},
        {"clipMenu_in", [](Buf& b) { Noise(b, 0, 0.25f, 0.4f, 12, 5, 0.1f); Tone(b, 0, 0.2f, 300, 0.2f, 10, 0.1f, 1.0f); }},
        {"clipMenu_out", [](Buf& b) { Noise(b, 0, 0.25f, 0.4f, 12, 6, 0.1f); Tone(b, 0, 0.2f, 600, 0.2f, 10, 0.1f, -0.5f); }},
        {"clipReset_box", [](Buf& b) { Tone(b, 0, 0.35f, 500, 0.4f, 8, 0.2f, -0.5f); Bell(b, 0.2f, Note(84), 0.2f, 8); }},
        {"clipSelect_on", [](Buf& b) { Tone(b, 0, 0.1f, 700, 0.5f, 30, 0.2f, 0.4f); }},
        {"clipSelect_out", [](Buf& b) { Tone(b, 0, 0.1f, 900, 0.5f, 30, 0.2f, -0.4f); }},
        {"clipStar_down", [](Buf& b) { Bell(b, 0, Note(96), 0.4f, 7); Tone(b, 0, 0.15f, 160, 0.4f, 20, 0.5f); }},
        {"clipStar_show", [](Buf& b) { Arp(b, 0, {91, 96, 103}, 0.05f, 0.3f, 6); }},
        {"clipTool_click_in", [](Buf& b) { Tone(b, 0, 0.07f, 1000, 0.5f, 50, 0.2f); }},
        {"clipTool_click_out", [](Buf& b) { Tone(b, 0, 0.07f, 760, 0.5f, 50, 0.2f); }},
        {"clipCrown", [](Buf& b) {
             Arp(b, 0, {67, 72, 76, 79}, 0.1f, 0.3f, 3);
             for (float n : {72.f, 76.f, 79.f, 84.f}) Tone(b, 0.45f, 1.4f, Note(n), 0.16f, 1.5f, 0.5f);
             Arp(b, 0.5f, {96, 100, 103, 108}, 0.06f, 0.15f, 5);
         }},
    };
    nlohmann::json manifest = {{"rate", kRate}, {"clips", nlohmann::json::array()}, {"music", nlohmann::json::object()}};
    for (auto& [name, make] : cues) {
        Buf b;
        make(b);
        b.resize(b.size() + kRate / 20, 0);
        WriteWav(dir / (name + ".wav"), b);
        manifest["clips"].push_back("Audio/" + name + ".wav");
    }
    // I - vi - IV - V for the menu, a dreamier I - iii - IV - ii for the theme.
    WriteWav(dir / "Music/menu.wav", Music({{0, 4, 7, 11}, {9, 12, 16, 19}, {5, 9, 12, 16}, {7, 11, 14, 17}}, 96, 16, 11, 60), 0.6f);
    WriteWav(dir / "Music/theme_0.wav", Music({{0, 4, 7, 14}, {4, 7, 11, 16}, {5, 9, 12, 16}, {2, 5, 9, 12}}, 84, 16, 12, 57), 0.6f);
    manifest["music"] = {{"-1", "Audio/Music/menu.wav"}, {"0", "Audio/Music/theme_0.wav"}};
    std::ofstream(dir / "audio.json") << manifest.dump(1) << "\n";
}

}  // namespace levelgen
