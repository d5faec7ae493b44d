#include "shell/register_game.h"

#include "ads/register_ads.h"
#include "core/register_core.h"
#include "i18n/register_i18n.h"
#include "platform/scene/animator.h"
#include "telemetry/register_telemetry.h"

void RegisterGameComponents() {
    sk::RegisterMotionComponents();
    RegisterCoreComponents();
    RegisterI18nComponents();
    RegisterTelemetryComponents();
    RegisterAdsComponents();
}
