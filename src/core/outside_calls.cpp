/*
 * Passes the level flow's events, log entries, sounds and vibration on to the managers and
 * services that handle them. Apart from CurrentTimeString, each function looks up its receiver at
 * the moment of the call and does nothing when there is none. Callers therefore need no null
 * checks.
 */
#include "core/outside_calls.h"

#include "platform/registry/services.h"
#include "platform/services/haptics.h"
#include "telemetry/log_manager.h"
#include "telemetry/ls_event_manager.h"
#include "ui/audio_manager.h"

namespace calls {

void MenuEvent(const std::string& menuSource, const std::string& name) {
    if (LSEventManager* hub = LSEventManager::Instance()) hub->LogMenuEvent(menuSource, name);
}
void Bout(int level, int group, bool isWin) {
    if (LSEventManager* hub = LSEventManager::Instance()) hub->LogBout(level, group, isWin);
}
void LevelCompleteEvent() {
    if (LSEventManager* hub = LSEventManager::Instance()) hub->OnLevelComplete();
}
void LoadLevelFailedEvent(int realLevel) {
    if (LSEventManager* hub = LSEventManager::Instance()) hub->LogLoadLevelFailed(realLevel);
}
// Calls a static function, so it needs no event manager instance.
std::string CurrentTimeString() { return LSEventManager::GetCurrentTimeString(); }

void GameEnterLog(int levelId, int mapItemCount) {
    LogManager* log = LogManager::Instance();
    // Returns before the arguments are built, as there is nothing to receive them.
    if (!log) return;
    LogManagement::ArgDict args;
    args.Set("LevelId", levelId);
    args.Set("MapItemCount", mapItemCount);
    log->AppendToLog("GameEnter", std::move(args), "", "", true);
}
void ItemClickLog(bool hit) {
    if (LogManager* log = LogManager::Instance()) log->LogItemClick(hit);
}
void FirstClickLog() {
    if (LogManager* log = LogManager::Instance()) log->LogFirstClick();
}
void GameSuccessLog() {
    if (LogManager* log = LogManager::Instance()) log->LogGameSuccess();
}
void GameFailLog() {
    if (LogManager* log = LogManager::Instance()) log->LogGameFail();
}

void Audio(std::string AudioManager::*clip) {
    // The caller names the cue by a pointer to member and needs no manager for that; the string is
    // read from the live instance, after the null check.
    if (AudioManager* a = AudioManager::Instance()) a->PlayAudio(a->*clip, 1);
}
void Music(int theme) {
    if (AudioManager* a = AudioManager::Instance()) a->PlayBackgroundMusic(theme);
}
void LightPulse() {
    if (sk::IHaptics* h = sk::Svc().haptics) h->LightPulse();
}
void HeavyPulse() {
    if (sk::IHaptics* h = sk::Svc().haptics) h->HeavyPulse();
}

}  // namespace calls
