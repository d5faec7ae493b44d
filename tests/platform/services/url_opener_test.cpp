/*
 * Checks the recording doubles for address opening, haptic pulses and sound, and the refusal path
 * of the desktop opener. Each test builds its own object, so no recorded state passes between
 * them. The log sink is shared by the process: a test that replaces it keeps the previous sink and
 * puts it back.
 */
#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/services/haptics.h"
#include "platform/services/recording_audio.h"
#include "platform/services/url_opener.h"

namespace sk {
namespace {

TEST(UrlOpener, OnlyHttpAndHttpsAddressesAreOpened) {
    struct Case {
        const char* url;
        bool ok;
    } cases[] = {{"https://play.example.com/store/apps/details?id=a.b", true},
                 {"HTTP://127.0.0.1:8787/privacy", true},
                 {"file:///etc/passwd", false},
                 {"javascript:alert(1)", false},
                 {"mailto:someone@example.com", false},
                 {"--help", false},
                 {"https://", false},
                 {"https:///path", false},
                 {"https://a b", false},
                 {"https://a\nb", false},
                 {"", false}};
    int errors = 0;
    // The sink writes to a local counter, so it must be replaced before the function ends; the
    // ASSERT below, which can return early, comes after that.
    LogSink previous = SetLogSink([&](LogLevel level, std::string_view) { errors += level == LogLevel::Error; });
    RecordingUrlOpener opener;
    int refused = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(opener.OpenUrl(c.url), c.ok) << c.url;
        refused += c.ok ? 0 : 1;
    }
    SetLogSink(previous);
    // Nine of the eleven addresses are refused with one error line each, and the two accepted ones
    // log none.
    EXPECT_EQ(errors, refused);
    ASSERT_EQ(opener.opened.size(), 2u);
    // The scheme is matched without regard to case, yet the address is recorded as given.
    EXPECT_EQ(opener.opened[1], "HTTP://127.0.0.1:8787/privacy");
}

TEST(UrlOpener, TheDesktopOpenerRefusesBeforeStartingAnything) {
    LogSink previous = SetLogSink([](LogLevel, std::string_view) {});
    DesktopUrlOpener opener;
    EXPECT_FALSE(opener.OpenUrl("file:///etc/passwd"));
    SetLogSink(previous);
}

TEST(Haptics, PulsesWhileOffDoNothing) {
    RecordingHaptics haptics;
    haptics.LightPulse();
    haptics.SetEnabled(false);
    haptics.LightPulse();
    haptics.HeavyPulse();
    haptics.SetEnabled(true);
    haptics.HeavyPulse();
    // One light pulse before the switch-off and one heavy pulse after the switch-on: pulses while
    // off are dropped, not held back.
    EXPECT_EQ(haptics.lightPulses, 1);
    EXPECT_EQ(haptics.heavyPulses, 1);
}

TEST(Audio, MusicRestartsAndEffectsOverlap) {
    RecordingAudio audio;
    audio.PlayEffect("Audio/collect", 1.0f);
    audio.PlayEffect("Audio/collect", 0.5f);
    audio.PlayMusic("Audio/Music/menu", true);
    EXPECT_TRUE(audio.IsMusicPlaying());
    EXPECT_EQ(audio.CurrentMusic(), "Audio/Music/menu");
    audio.StopMusic();
    EXPECT_FALSE(audio.IsMusicPlaying());
    EXPECT_EQ(audio.CurrentMusic(), "");
    // Two plays of the same effect stay separate entries, and StopMusic leaves them alone.
    EXPECT_EQ(audio.effects.size(), 2u);
    EXPECT_EQ(audio.effects[1].volume, 0.5f);
}

}  // namespace
}  // namespace sk
