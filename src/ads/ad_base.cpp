/*
 * Keeps the state that ad units share: whether an ad is showing, when the last one closed, and how
 * many loads have failed. Opening and closing flip isShowing, and closing also stamps the ads
 * manager if one exists. A failed load schedules Load() again through the scheduler with a growing
 * delay.
 */
#include "ads/ad_base.h"

#include <algorithm>

#include "ads/ads_manager.h"
#include "platform/core/log.h"
#include "platform/routine/scheduler.h"

void AdSubscriptions::Clear() {
    // Each undo holds a reference to an event of the SDK, so it may run only while that SDK is
    // current.
    if (sdk_ && sdk_ == sk::Svc().sdk)
        for (auto& undo : undo_) undo();
    undo_.clear();
    sdk_ = nullptr;
}

void AdBase::OnLoadSuccess() { sk::LogInfo(Tag + " OnLoadSuccess:" + Name); }

void AdBase::OnLoadFailed(const std::string& error) {
    sk::LogInfo(Tag + " OnLoadFailed:" + Name + " error:" + error);
}

void AdBase::OnOpen() { isShowing = true; }

void AdBase::OnClose() {
    isShowing = false;
    if (AdsManager* manager = AdsManager::Instance()) manager->lastShowTime = sk::GetClock().NowUnixMs();
}

std::string AdBase::Date2TimeString(const sk::DateTime& t) {
    return std::to_string(t.year) + "-" + std::to_string(t.month) + "-" + std::to_string(t.day) + " " +
           std::to_string(t.hour) + ":" + std::to_string(t.minute) + ":" + std::to_string(t.second) + ":" +
           std::to_string(t.millisecond);
}

void AdBase::RetryLoad() {
    ++retryAttempt;
    // The cap also keeps the shift in range however long loads keep failing.
    const float delay = static_cast<float>(1 << std::min(6, retryAttempt));
    sk::DelayedCall(this, delay, [this] { Load(); });
}

sk::sdk::ISdk* AdBase::Sdk() const {
    sk::sdk::ISdk* sdk = sk::Svc().sdk;
    if (!sdk) sk::LogError(Tag + " " + Name + ": no ad SDK in the services");
    return sdk;
}
