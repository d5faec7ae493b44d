#pragma once
// Music and sound cues. Every cue honours the sound switch and every music start the music
// switch at the moment of the call. Clips are addresses under Audio/. The music clips come
// from the audio manifest (Audio/audio.json) when one is there; the fields hold the names of
// the bundled content until then.
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/single_instance.h"
#include "platform/scene/component.h"

class AudioManager : public sk::ComponentT<AudioManager>, public sk::SingleInstance<AudioManager> {
public:
    std::vector<std::string> musics{"Audio/Music/theme_0.wav"};  // by theme index
    std::string bgmGeneric = "Audio/Music/menu.wav";             // theme -1
    // A level's own loop by its scene kind ("kitchen", "living room", ...).
    std::map<std::string, std::string, std::less<>> sceneMusics;
    std::string btnPressed = "Audio/btnPressed.wav";
    std::string itemPressed = "Audio/itemPressed.wav";
    std::string dialog = "Audio/dialog.wav";
    std::string clipBox = "Audio/clipBox.wav";
    std::string clipCollect = "Audio/clipCollect.wav";
    std::string clipWin = "Audio/clipWin.wav";
    std::string clipError = "Audio/clipError.wav";
    std::string clipOpenGiftBox = "Audio/clipOpenGiftBox.wav";
    std::string clipBoxFly = "Audio/clipBoxFly.wav";
    std::string clipBoxOpen = "Audio/clipBoxOpen.wav";
    std::string clipCoinCollect = "Audio/clipCoinCollect.wav";
    std::string clipCoinShow = "Audio/clipCoinShow.wav";
    std::string clipFiveStarClick = "Audio/clipFiveStarClick.wav";
    std::string clipGiftbox_down = "Audio/clipGiftbox_down.wav";
    std::string clipGiftbox_show = "Audio/clipGiftbox_show.wav";
    std::string clipHint = "Audio/clipHint.wav";
    std::string clipItem_finish = "Audio/clipItem_finish.wav";
    std::string clipLevel_finish = "Audio/clipLevel_finish.wav";
    std::string clipMenu_in = "Audio/clipMenu_in.wav";
    std::string clipMenu_out = "Audio/clipMenu_out.wav";
    std::string clipReset_box = "Audio/clipReset_box.wav";
    std::string clipSelect_on = "Audio/clipSelect_on.wav";
    std::string clipSelect_out = "Audio/clipSelect_out.wav";
    std::string clipStar_down = "Audio/clipStar_down.wav";
    std::string clipStar_show = "Audio/clipStar_show.wav";
    std::string clipTool_click_in = "Audio/clipTool_click_in.wav";
    std::string clipTool_click_out = "Audio/clipTool_click_out.wav";
    std::string clipCrown = "Audio/clipCrown.wav";

    // Starts the track from its beginning (also when it already plays); -1 is the menu
    // music. A theme without its own clip plays the last one listed. With the music switch
    // off nothing changes, not even a playing track.
    void PlayBackgroundMusic(int theme);
    // The music of a level in play: its scene kind's loop, or the theme's track when the
    // kind is empty or the manifest names no loop for it. The loop already playing goes on
    // (the next level of the same kind); another starts from its beginning. With the music
    // switch off nothing changes.
    void PlayLevelMusic(int theme, std::string_view sceneKind);
    [[nodiscard]] const std::string& LevelMusic(int theme, std::string_view sceneKind) const;
    // The track of a theme: -1 the menu music, a theme past the listed ones the last listed.
    [[nodiscard]] const std::string& ThemeMusic(int theme) const;
    void StopBackgroundMusic();

    // Where Awake looks for the audio manifest (<root>/Audio/audio.json); empty: nowhere.
    static void SetContentRoot(std::filesystem::path root);
    // Takes the music of a manifest: "music" ("-1" the menu, "0".. the themes, none missing)
    // and "scenes" (kind -> loop), each optional. A text that is not such a manifest changes
    // nothing and says why in `error`.
    bool ApplyManifest(std::string_view text, std::string& error);
    // One shot on the effects source, overlapping cues still playing; nothing with the sound
    // switch off.
    void PlayAudio(const std::string& audioClip, float volume = 1);

    void PlayButtonSound() { PlayAudio(btnPressed, 1); }
    void PlayItemPressedSound() { PlayAudio(itemPressed, 1); }
    void PlayDialogSound() { PlayAudio(dialog, 1); }
    void PlayCollectSound() { PlayAudio(clipCollect, 1); }
    void PlayWinSound() { PlayAudio(clipWin, 1); }
    void PlayBoxSound() { PlayAudio(clipBox, 1); }
    void PlayErrorSound() { PlayAudio(clipError, 1); }
    void PlayOpenGiftBoxSound() { PlayAudio(clipOpenGiftBox, 1); }
    void PlayBoxFly() { PlayAudio(clipBoxFly, 1); }
    void PlayBoxOpen() { PlayAudio(clipBoxOpen, 1); }
    void PlayCoinCollect() { PlayAudio(clipCoinCollect, 1); }
    void PlayCoinShow() { PlayAudio(clipCoinShow, 1); }
    void PlayFiveStarClick() { PlayAudio(clipFiveStarClick, 1); }
    void PlayGiftBoxDown() { PlayAudio(clipGiftbox_down, 1); }
    void PlayGiftBoxShow() { PlayAudio(clipGiftbox_show, 1); }
    void PlayHint() { PlayAudio(clipHint, 1); }
    void PlayItemFinish() { PlayAudio(clipItem_finish, 1); }
    void PlayLevelFinish() { PlayAudio(clipLevel_finish, 1); }
    void PlayMenuIn() { PlayAudio(clipMenu_in, 1); }
    void PlayMenuOut() { PlayAudio(clipMenu_out, 1); }
    void PlayResetBox() { PlayAudio(clipReset_box, 1); }
    void PlaySelectOn() { PlayAudio(clipSelect_on, 1); }
    void PlaySelectOut() { PlayAudio(clipSelect_out, 1); }
    void PlayStarShow() { PlayAudio(clipStar_show, 1); }
    void PlayStarDown() { PlayAudio(clipStar_down, 1); }
    void PlayClickIn() { PlayAudio(clipTool_click_in, 1); }
    void PlayClickOut() { PlayAudio(clipTool_click_out, 1); }
    void PlayClipCrown() { PlayAudio(clipCrown, 1); }

    // The cue methods for screens that may run without an audio manager (tests, tools).
    static void Cue(void (AudioManager::*cue)()) {
        if (AudioManager* a = Instance()) (a->*cue)();
    }

    AudioManager() = default;
    AudioManager(const AudioManager&) = default;
    ~AudioManager() override;

protected:
    void Awake() override;
};
