// Sound cues and music, synthesised: 22050 Hz, 16-bit mono WAV.
#include "rng.h"
#include "tasks.h"

#include <nlohmann/json.hpp>

#include <algorithm>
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

// Every sound here is a mono buffer of float samples at this rate. Tone, Noise and Voice add into
// a buffer at a start time in seconds and lengthen it when needed, so layers overlap freely; Bell,
// Arp and Lead are built on them, and Room adds its echo over whatever the buffer already holds.
// WriteAudio runs each cue recipe and each Music loop, passes the result through WriteWav, which
// scales it to a fixed peak, and writes audio.json last, after every WAV has been written.
constexpr int kRate = 22050;
constexpr float kTau = 6.2831853f;

using Buf = std::vector<float>;

// Equal temperament: 69 gives 440 Hz and each 12 steps double or halve it, so 81 gives 880 and 57
// gives 220.
float Note(float midi) { return 440.0f * std::pow(2.0f, (midi - 69) / 12.0f); }

// Adds a tone: sine with a few harmonics, exponential decay, short attack.
void Tone(Buf& b, float start, float dur, float freq, float amp, float decay, float bright = 0.3f, float slide = 0) {
    // Times are in seconds and start must not be negative, since s0 becomes an unsigned index. The
    // buffer only ever grows, so a short tone leaves a longer one already there intact.
    const int s0 = int(start * kRate), n = int(dur * kRate);
    if (int(b.size()) < s0 + n) b.resize(size_t(s0 + n), 0);
    float phase = 0;
    for (int i = 0; i < n; ++i) {
        const float t = float(i) / kRate;
        const float f = freq * (1 + slide * t / dur);
        // The phase is accumulated rather than computed as f * t, so the wave stays continuous
        // while slide changes the pitch. Slide is the relative change reached at the end: 880 Hz
        // with -0.3 falls to 616 Hz.
        phase += kTau * f / kRate;
        // Three factors: a 4 ms rise, the exponential decay and a 10 ms fade at the end. The two
        // ramps keep the tone from starting or stopping with a jump, which would be heard as a
        // click.
        const float env = std::min(1.0f, t / 0.004f) * std::exp(-t * decay) * std::min(1.0f, (dur - t) / 0.01f);
        // With bright at 0.3 the second harmonic has weight 0.15 and the third 0.027; with 0 a
        // pure sine is left.
        const float v = std::sin(phase) + bright * std::sin(2 * phase) * 0.5f + bright * bright * std::sin(3 * phase) * 0.3f;
        b[size_t(s0 + i)] += amp * env * v;
    }
}

// A bell: inharmonic partials, for chimes, sparkles and coins.
void Bell(Buf& b, float start, float freq, float amp, float decay = 6) {
    // Higher partials are quieter, shorter and die sooner: at the default decay of 6 the three use
    // 6, 10.8 and 18. The lengths are fixed, so a bell adds 1.2 s from its start whatever the
    // decay.
    Tone(b, start, 1.2f, freq, amp, decay, 0.1f);
    Tone(b, start, 0.8f, freq * 2.76f, amp * 0.35f, decay * 1.8f, 0);
    Tone(b, start, 0.5f, freq * 5.4f, amp * 0.15f, decay * 3, 0);
}

// The generator is local and seeded by the caller, so a burst does not depend on what was drawn
// elsewhere.
void Noise(Buf& b, float start, float dur, float amp, float decay, uint64_t seed, float lowpass = 0.3f) {
    Rng r(seed);
    const int s0 = int(start * kRate), n = int(dur * kRate);
    if (int(b.size()) < s0 + n) b.resize(size_t(s0 + n), 0);
    float lp = 0;
    for (int i = 0; i < n; ++i) {
        const float t = float(i) / kRate;
        // One-pole low-pass: the output moves a fraction of the way to each new random value. Near
        // 1 the hiss is almost unfiltered; 0.08 leaves a dull rumble.
        lp += lowpass * (r.Range(-1, 1) - lp);
        // There is no closing fade as in Tone, so decay alone sets the level at the end: 45 over
        // 0.08 s comes down to about 3 percent.
        b[size_t(s0 + i)] += amp * lp * std::exp(-t * decay) * std::min(1.0f, t / 0.003f);
    }
}

// Normalises by peak, so the amplitudes in a recipe set only the balance between its layers, not
// the loudness of the file. A buffer peaking at 2.0 with gain 0.8 is scaled by 0.4. The buffer is
// taken by value and the caller's copy stays as it was.
void WriteWav(const fs::path& p, Buf b, float gain = 0.8f) {
    // Starts above zero so that a silent or empty buffer does not divide by zero below.
    float peak = 1e-6f;
    for (float v : b) peak = std::max(peak, std::fabs(v));
    const float k = gain / peak;
    std::vector<int16_t> pcm(b.size());
    for (size_t i = 0; i < b.size(); ++i) pcm[i] = int16_t(std::lround(std::clamp(b[i] * k, -1.0f, 1.0f) * 32767));
    std::ofstream f(p, std::ios::binary);
    // The integers are written as they lie in memory, which matches WAV only on a little-endian
    // machine.
    auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    const uint32_t bytes = uint32_t(pcm.size() * 2);
    f.write("RIFF", 4);
    // The RIFF size counts everything after this field: 4 for WAVE, 24 for the format chunk, 8 for
    // the data chunk's header, then the samples.
    u32(36 + bytes);
    f.write("WAVEfmt ", 8);
    // Format chunk: 16 bytes long, PCM, one channel, sample rate, bytes per second, bytes per
    // frame, bits per sample. The last four must change together if the sample width or channel
    // count does.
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
    // A failed open also ends up here, because the stream keeps its error state through the
    // writes.
    if (!f) throw std::runtime_error("cannot write " + p.string());
}

// Notes are MIDI numbers and step is the time between starts, not a length: each bell rings on
// under those that follow.
void Arp(Buf& b, float start, std::initializer_list<float> notes, float step, float amp, float decay = 8) {
    float t = start;
    for (float n : notes) {
        Bell(b, t, Note(n), amp, decay);
        t += step;
    }
}

// A voice with a soft attack and an optional vibrato: pads, flutes, swells.
void Voice(Buf& b, float start, float dur, float freq, float amp, float attack, float decay, float bright, float vibrato = 0) {
    const int s0 = int(start * kRate), n = int(dur * kRate);
    if (int(b.size()) < s0 + n) b.resize(size_t(s0 + n), 0);
    float phase = 0;
    for (int i = 0; i < n; ++i) {
        const float t = float(i) / kRate;
        // Vibrato is a fraction of the frequency, swinging 5.2 times a second: 0.006 bends the
        // note by 0.6 percent each way. It fades in over the first 0.3 s, so the note starts
        // steady.
        phase += kTau * freq * (1 + vibrato * std::sin(kTau * 5.2f * t) * std::min(1.0f, t / 0.3f)) / kRate;
        const float env = std::min(1.0f, t / attack) * std::exp(-t * decay) * std::min(1.0f, (dur - t) / 0.08f);
        b[size_t(s0 + i)] += amp * env * (std::sin(phase) + bright * 0.5f * std::sin(2 * phase) + bright * 0.25f * std::sin(3 * phase));
    }
}

// A small room: a few feedback combs and an all-pass, mixed in at `wet`.
void Room(Buf& b, float wet, float seconds = 1.2f) {
    // Call this after all layers are in: only what the buffer already holds gets an echo. The
    // added tail gives the echo space to ring out and lengthens the sound by that many seconds.
    const size_t tail = size_t(seconds * kRate);
    b.resize(b.size() + tail, 0);
    Buf out(b.size(), 0);
    for (int d : {1557, 1617, 1491, 1422}) {
        Buf c(b.size(), 0);
        // Each comb feeds its own output back at 0.78 after 64 to 73 ms. The four delays differ so
        // that their repeats do not fall together.
        for (size_t i = 0; i < b.size(); ++i) c[i] = b[i] + (i >= size_t(d) ? c[i - size_t(d)] * 0.78f : 0);
        for (size_t i = 0; i < b.size(); ++i) out[i] += c[i] * 0.25f;
    }
    Buf ap(b.size(), 0);
    // The all-pass, about 10 ms long, smears the separate echoes into a denser tail. The buffer
    // itself is changed only in the last loop, so the combs read the dry sound.
    for (size_t i = 0; i < b.size(); ++i) ap[i] = -0.5f * out[i] + (i >= 225 ? out[i - 225] + 0.5f * ap[i - 225] : 0);
    for (size_t i = 0; i < b.size(); ++i) b[i] += wet * ap[i];
}

// What makes a scene's music its own: tempo, key, mode, chords, lead voice, beat.
struct MusicStyle {
    // Beats per minute, four to a bar. This also sets the loop's length: 64 beats at 96 last 40 s.
    float bpm;
    float root;                    // MIDI note of the key
    std::array<int, 7> scale;      // semitones of the mode
    std::vector<int> chordsA, chordsB;  // chord roots as scale degrees, one per bar
    int lead;                      // 0 bell, 1 pluck, 2 flute, 3 marimba
    bool shaker, kick;
};

// Turns a scale degree, 0 being the tonic, into a MIDI note. Degrees past the seventh wrap into
// the next octave: 9 in C major on 60 gives 60 + 12 + 4 = 76. The division rounds down for
// negatives, so -1 is the seventh of the octave below instead of a negative index.
float Degree(const MusicStyle& st, int d) {
    const int oct = d >= 0 ? d / 7 : (d - 6) / 7;
    return st.root + 12.0f * oct + float(st.scale[size_t(d - oct * 7)]);
}

// The bell and marimba ignore dur and ring for their own length. The pluck overlaps the next slot
// by up to half, capped at 0.8 s, and the flute stops just short of it.
void Lead(Buf& b, const MusicStyle& st, float t, float dur, float note, float amp) {
    const float f = Note(note);
    switch (st.lead) {
    case 0: Bell(b, t, f, amp, 5); break;
    case 1: Tone(b, t, std::min(dur * 1.5f, 0.8f), f, amp * 1.2f, 7, 0.6f); break;
    case 2: Voice(b, t, dur * 0.95f, f, amp, 0.04f, 1.2f, 0.15f, 0.006f); break;
    default: Tone(b, t, 0.5f, f, amp * 1.1f, 11, 0.2f); Tone(b, t, 0.2f, f * 4, amp * 0.15f, 30, 0); break;
    }
}

// A loop of sixteen bars in the form A A' B A'': the melody is made from a motif
// that is varied, answered by a second one and brought home, so the loop does not
// sound like one short pattern repeated.
Buf Music(const MusicStyle& st, uint64_t seed) {
    const float beat = 60.0f / st.bpm, bar = beat * 4;
    constexpr int kBars = 16;
    Buf b(size_t(bar * kBars * kRate) + 1, 0);
    // One generator serves both motifs and the high answers, so an added or removed draw changes
    // everything drawn after it.
    Rng r(seed);
    // Motifs: per bar, eight eighth-note slots holding a scale step or a rest (-99).
    auto motif = [&](int bars) {
        std::vector<std::array<int, 8>> m{size_t(bars)};
        // Kept outside the bar loop, so the melody walks on across bar lines instead of starting
        // afresh.
        int deg = r.Int(2, 4);
        for (auto& barNotes : m)
            for (int k = 0; k < 8; ++k) {
                // Only off-beat slots may rest; even slots always hold a note.
                if (k % 2 == 1 && r.Chance(0.45f)) {
                    barNotes[size_t(k)] = -99;
                    continue;
                }
                // Small steps within 0 to 9 keep the line singable and can never produce the rest
                // marker.
                deg = std::clamp(deg + r.Int(-2, 2), 0, 9);
                barNotes[size_t(k)] = deg;
            }
        return m;
    };
    const auto a = motif(4), bMotif = motif(4);
    for (int i = 0; i < kBars; ++i) {
        // Sections 0 to 3 are A, A', B and A''. Bar 9, for instance, is section 2, bar 1, and
        // takes the second chord of chordsB.
        const int section = i / 4, inBar = i % 4;
        const bool partB = section == 2;
        const auto& chords = partB ? st.chordsB : st.chordsA;
        // The modulo repeats a progression shorter than four bars; an empty one is not allowed.
        const int chord = chords[size_t(inBar) % chords.size()];
        const float t0 = i * bar;
        // Pad: the chord's three notes, swelling in.
        for (int k = 0; k < 3; ++k) Voice(b, t0, bar * 1.02f, Note(Degree(st, chord + 2 * k)), 0.035f, 0.35f, 0.4f, 0.2f);
        // Bass: root on one, fifth on three, a passing note before the next bar in B.
        Tone(b, t0, beat * 1.8f, Note(Degree(st, chord) - 24), 0.2f, 2.5f, 0.4f);
        Tone(b, t0 + beat * 2, beat * 1.5f, Note(Degree(st, chord + 4) - 24), 0.14f, 2.8f, 0.4f);
        if (partB) Tone(b, t0 + beat * 3.5f, beat * 0.5f, Note(Degree(st, chord + 1) - 24), 0.1f, 4, 0.4f);
        // Melody.
        const auto& m = partB ? bMotif[size_t(inBar)] : a[size_t(inBar)];
        for (int k = 0; k < 8; ++k) {
            int d = m[size_t(k)];
            // Must come before the shifts below, which would turn the marker into a real, absurdly
            // low note.
            if (d == -99) continue;
            // Slots 0, 1, 2 move by -1, 0, +1, and so on. This can yield degree -1, which Degree
            // accepts.
            if (section == 1 && inBar == 3) d += (k % 3) - 1;               // A': the answer bends away
            if (section == 3 && inBar == 3 && k >= 6) d = 7;                // A'': home to the tonic
            if (section == 3 && inBar < 3 && k == 0) d += 2;                // and climbs a third first
            if (k % 2 == 0 && d % 2 != chord % 2) d += 1;                   // strong beats on chord tones
            Lead(b, st, t0 + k * beat / 2, beat / 2, Degree(st, d) + 12, 0.09f);
        }
        // A high answer every other bar, different each time.
        if (i % 2 == 1) Bell(b, t0 + beat * 3, Note(Degree(st, chord + 2 * r.Int(0, 2)) + 24), 0.035f, 4);
        // Beat.
        for (int k = 0; k < 8; ++k) {
            // Off-beats are louder and come 6 percent of a beat late, for a light swing. i * 8 + k
            // numbers the loop's eighths from 0 to 127, so each hit has its own seed.
            if (st.shaker) Noise(b, t0 + k * beat / 2 + (k % 2 ? beat * 0.06f : 0), 0.08f, k % 2 ? 0.05f : 0.03f, 45, seed * 31 + uint64_t(i * 8 + k), 0.9f);
            // Falls on beats one and three, dropping from 70 to 28 Hz.
            if (st.kick && k % 4 == 0) Tone(b, t0 + k * beat / 2, 0.25f, 70, 0.25f, 14, 0.1f, -0.6f);
        }
    }
    // Has to run before the fold below, so that the echo wraps round with the notes.
    Room(b, 0.18f, 0.8f);
    // The tail of the last bar rings into the first so the loop point is seamless.
    const size_t loop = size_t(bar * kBars * kRate);
    if (b.size() > loop) {
        for (size_t i = loop; i < b.size(); ++i) b[i - loop] += b[i];
        // Cut to exactly sixteen bars; a tail left here would sound a second time and delay the
        // repeat.
        b.resize(loop);
    }
    return b;
}

}  // namespace

void WriteAudio(const std::string& contentRoot) {
    const fs::path dir = fs::path(contentRoot) / "Audio";
    fs::create_directories(dir / "Music");
    // File name and recipe. Each recipe gets an empty buffer and places its layers in seconds from
    // the start.
    std::vector<std::pair<std::string, std::function<void(Buf&)>>> cues = {
        {"btnPressed", [](Buf& b) { Tone(b, 0, 0.09f, 880, 0.6f, 40, 0.2f, -0.3f); Noise(b, 0, 0.02f, 0.2f, 200, 1); }},
        {"itemPressed", [](Buf& b) { Tone(b, 0, 0.12f, 660, 0.6f, 30, 0.3f, 0.2f); }},
        {"dialog", [](Buf& b) { Tone(b, 0, 0.25f, 520, 0.5f, 12, 0.2f, 0.6f); Bell(b, 0.06f, 1040, 0.2f, 10); }},
        {"clipBox", [](Buf& b) { Noise(b, 0, 0.15f, 0.5f, 30, 2, 0.15f); Tone(b, 0, 0.2f, 180, 0.5f, 20, 0.5f); }},
        {"clipCollect", [](Buf& b) {
             // A bright three-note rise over a soft low thump and its octave, in a small room.
             Arp(b, 0, {84, 88, 91}, 0.05f, 0.4f, 9);
             Arp(b, 0, {72, 76, 79}, 0.05f, 0.18f, 7);
             Tone(b, 0, 0.18f, 196, 0.3f, 18, 0.3f, -0.3f);
             // Enters with the third note, at 2 * 0.05 s.
             Noise(b, 0.1f, 0.25f, 0.06f, 14, 21, 0.95f);
             Room(b, 0.25f, 0.6f);
         }},
        {"clipWin", [](Buf& b) {
             Arp(b, 0, {72, 76, 79, 84, 88}, 0.1f, 0.4f, 4);
             // The held chord and the bass enter at 0.4 s, together with the last note of the run.
             for (float n : {60.f, 64.f, 67.f, 72.f}) Voice(b, 0.4f, 1.6f, Note(n), 0.1f, 0.05f, 1.4f, 0.4f);
             Tone(b, 0.4f, 1.2f, Note(48), 0.3f, 2.5f, 0.4f);
             Room(b, 0.3f, 1.0f);
         }},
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
        {"clipItem_finish", [](Buf& b) {
             Bell(b, 0, Note(91), 0.4f, 7);
             Bell(b, 0.07f, Note(96), 0.35f, 6);
             Tone(b, 0, 0.2f, Note(67), 0.2f, 12, 0.3f);
             Room(b, 0.22f, 0.5f);
         }},
        {"clipLevel_finish", [](Buf& b) {
             Arp(b, 0, {72, 76, 79, 84}, 0.12f, 0.35f, 3);
             for (float n : {72.f, 76.f, 79.f, 84.f}) Tone(b, 0.5f, 1.2f, Note(n), 0.12f, 2, 0.3f);
             // Starts 0.05 s ahead of the struck chord and reaches full level just after it.
             for (float n : {48.f, 55.f, 60.f, 64.f}) Voice(b, 0.45f, 1.8f, Note(n), 0.09f, 0.08f, 1.2f, 0.3f);
             Noise(b, 0.45f, 1.2f, 0.05f, 3, 22, 0.9f);
             Room(b, 0.3f, 1.2f);
         }},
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
             // Body: a bass root, a swelling low chord and a soft cymbal wash.
             Tone(b, 0.45f, 1.6f, Note(48), 0.35f, 2, 0.5f);
             for (float n : {55.f, 60.f, 64.f}) Voice(b, 0.4f, 1.8f, Note(n), 0.08f, 0.1f, 1.0f, 0.3f);
             Noise(b, 0.45f, 1.5f, 0.07f, 2.5f, 23, 0.92f);
             Room(b, 0.3f, 1.2f);
         }},
    };
    nlohmann::json manifest = {{"rate", kRate}, {"clips", nlohmann::json::array()}, {"music", nlohmann::json::object()}};
    for (auto& [name, make] : cues) {
        Buf b;
        make(b);
        // Adds 50 ms of silence, 1102 samples, after the last sound.
        b.resize(b.size() + kRate / 20, 0);
        WriteWav(dir / (name + ".wav"), b);
        // Paths in the manifest are relative to the content root, not to the Audio directory.
        manifest["clips"].push_back("Audio/" + name + ".wav");
    }
    // The menu and the theme's levels, then one loop for every scene kind.
    const std::array<int, 7> major = {0, 2, 4, 5, 7, 9, 11}, minor = {0, 2, 3, 5, 7, 8, 10}, dorian = {0, 2, 3, 5, 7, 9, 10},
                              mixolydian = {0, 2, 4, 5, 7, 9, 10}, lydian = {0, 2, 4, 6, 7, 9, 11};
    // Order matters: each track's seed comes from its position, so a new entry in the middle gives
    // all later tracks new tunes. Append at the end to keep them.
    const std::vector<std::pair<std::string, MusicStyle>> tracks = {
        {"menu", {96, 60, major, {0, 5, 3, 4}, {1, 4, 0, 3}, 0, false, false}},
        {"theme_0", {84, 57, major, {0, 2, 3, 1}, {5, 3, 4, 4}, 0, false, false}},
        {"scene_living_room", {92, 60, major, {0, 5, 3, 4}, {1, 4, 2, 5}, 0, false, false}},
        {"scene_kitchen", {112, 65, major, {0, 3, 4, 0}, {5, 1, 4, 0}, 3, true, false}},
        {"scene_library", {72, 62, dorian, {0, 5, 2, 6}, {3, 0, 4, 0}, 2, false, false}},
        {"scene_workshop", {104, 55, mixolydian, {0, 6, 3, 0}, {4, 3, 6, 4}, 1, false, true}},
        {"scene_bedroom", {66, 63, major, {0, 3, 0, 4}, {5, 3, 1, 4}, 0, false, false}},
        {"scene_bathroom", {96, 69, major, {0, 1, 3, 4}, {5, 2, 3, 4}, 3, true, false}},
        {"scene_attic", {80, 57, minor, {0, 5, 6, 4}, {3, 0, 1, 4}, 1, false, false}},
        {"scene_market", {120, 62, major, {0, 4, 5, 3}, {1, 4, 0, 4}, 1, true, true}},
        {"scene_garden", {100, 67, major, {0, 3, 1, 4}, {3, 4, 2, 5}, 2, false, false}},
        {"scene_beach", {88, 64, major, {0, 4, 5, 3}, {3, 0, 1, 4}, 3, true, false}},
        {"scene_greenhouse", {84, 58, lydian, {0, 1, 0, 4}, {5, 1, 3, 4}, 2, false, false}},
    };
    nlohmann::json scenes = nlohmann::json::object();
    uint64_t seed = 11;
    for (const auto& [name, style] : tracks) {
        // Peaks at 0.6 against 0.8 for the cues, which keeps music below them.
        WriteWav(dir / ("Music/" + name + ".wav"), Music(style, seed++), 0.6f);
        // Searching backwards from position 0 is a starts-with test. The key is the rest of the
        // name with spaces: scene_living_room is listed as "living room".
        if (name.rfind("scene_", 0) == 0) {
            std::string kind = name.substr(6);
            std::replace(kind.begin(), kind.end(), '_', ' ');
            scenes[kind] = "Audio/Music/" + name + ".wav";
        }
    }
    manifest["music"] = {{"-1", "Audio/Music/menu.wav"}, {"0", "Audio/Music/theme_0.wav"}};
    // Loops by scene kind (the kind of a level is in its scene.json).
    manifest["scenes"] = scenes;
    std::ofstream(dir / "audio.json") << manifest.dump(1) << "\n";
}

}  // namespace levelgen
