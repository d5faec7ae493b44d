/*
 * Marks itself initialised from a task on the shared scheduler, so a callback does not run inside
 * the Initialize call itself.
 */
#include "platform/sim/social_sdk.h"

namespace sk::sim {

void SocialSdk::Initialize(std::function<void()> onInitComplete) {
    if (initialized_) {
        if (onInitComplete) context_.scheduler.After(0, std::move(onInitComplete));
        return;
    }
    context_.scheduler.After(0, [this, cb = std::move(onInitComplete)] {
        initialized_ = true;
        if (cb) cb();
    });
}

}  // namespace sk::sim
