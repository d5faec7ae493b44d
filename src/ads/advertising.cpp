/*
 * Resolves which advertising object answers a request, through one file-local pointer it doesn't
 * own.
 */
#include "ads/advertising.h"

#include "ads/ads_manager.h"

namespace {
Advertising* g_standIn = nullptr;
}  // namespace

Advertising* Advertising::Current() {
    if (g_standIn) return g_standIn;
    return AdsManager::Instance();
}

void Advertising::StandIn(Advertising* standIn) { g_standIn = standIn; }
