/*
 * Gathers the registration functions of the game's areas, from data and UI to ads and rewards,
 * behind one call, so that scenes and prefabs can name their component types. A new area needs its
 * own call here before content that uses it is loaded.
 */
#include "shell/register_game.h"

#include "ads/register_ads.h"
#include "core/hud/register_hud.h"
#include "core/register_core.h"
#include "data/register_data.h"
#include "i18n/register_i18n.h"
#include "platform/scene/animator.h"
#include "rewards/register_rewards.h"
#include "shell/loading.h"
#include "shell/register_language.h"
#include "shell/register_shell.h"
#include "telemetry/register_dialogs.h"
#include "telemetry/register_telemetry.h"
#include "ui/register_ui.h"

void RegisterGameComponents() {
    sk::RegisterMotionComponents();
    RegisterDataComponents();
    RegisterUiComponents();
    RegisterCoreComponents();
    RegisterHudComponents();
    RegisterI18nComponents();
    RegisterLanguageComponents();
    RegisterLoadingComponents();
    RegisterTelemetryComponents();
    RegisterDialogComponents();
    RegisterAdsComponents();
    RegisterShellComponents();
    RegisterRewardsComponents();
}
