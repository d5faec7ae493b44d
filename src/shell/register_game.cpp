#include "shell/register_game.h"

#include "ads/register_ads.h"
#include "core/register_core.h"
#include "hud/register_hud.h"
#include "i18n/loading.h"
#include "i18n/register_i18n.h"
#include "platform/scene/animator.h"
#include "rewards/register_rewards.h"
#include "telemetry/register_dialogs.h"
#include "shell/register_shell.h"
#include "telemetry/register_telemetry.h"

void RegisterGameComponents() {
    sk::RegisterMotionComponents();
    RegisterCoreComponents();
    RegisterHudComponents();
    RegisterI18nComponents();
    RegisterLoadingComponents();
    RegisterTelemetryComponents();
    RegisterDialogComponents();
    RegisterAdsComponents();
    RegisterShellComponents();
    RegisterRewardsComponents();
}
