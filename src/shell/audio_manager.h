#pragma once
// Music and sound cues. Every cue honours the sound switch and every music start the music
// switch at the moment of the call. Clips are addresses under Audio/.
#include <string>
#include <vector>

#include "platform/scene/component.h"

class AudioManager : public sk::ComponentT<AudioManager> {
public:
    [[nodiscard]] static AudioManager* Instance() { return _instance; }

    std::vector<std::string> musics{"Audio/Music/theme_0.wav"};  // by theme index
    std::string bgmGeneric = "Audio/Music/menu.wav";             // theme -1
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

    // -1: the menu music; a theme without its own clip plays the last one listed.
    void PlayBackgroundMusic(int theme);
    void StopBackgroundMusic();
    void PlayAudio(const std::string& audioClip, float volume = 1);

    AudioManager() = default;
    AudioManager(const AudioManager&) = default;
    ~AudioManager() override;

protected:
    void Awake() override;

private:
    static AudioManager* _instance;
};
