#pragma once
// The level flow's calls into telemetry and audio, each safe when that manager is absent
// (a scene without it, a test). Kept in one place so the flow reads as its steps.
#include <string>

class AudioManager;

namespace calls {
void MenuEvent(const std::string& menuSource, const std::string& name);
void Bout(int level, int group, bool isWin);
void LevelCompleteEvent();
void LoadLevelFailedEvent(int realLevel);
[[nodiscard]] std::string CurrentTimeString();
void GameEnterLog(int levelId, int mapItemCount);
void ItemClickLog(bool hit);
void FirstClickLog();
void GameSuccessLog();
void GameFailLog();
// A cue of the audio manager at volume 1, e.g. calls::Audio(&AudioManager::clipCollect).
void Audio(std::string AudioManager::*clip);
void Music(int theme);
void LightPulse();
void HeavyPulse();
}  // namespace calls
