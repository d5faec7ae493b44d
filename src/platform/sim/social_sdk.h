#pragma once
// Simulated social-network SDK: the game only initialises it.
#include <functional>

#include "platform/sim/sim_context.h"

namespace sk::sim {

class SocialSdk final : public ISocial {
public:
    explicit SocialSdk(const SimContext& context) : context_(context) {}

    // Completes at the next Pump; `onInitComplete` (optional) runs then. A second
    // call while initialised or initialising only adds its callback.
    void Initialize(std::function<void()> onInitComplete = {}) override;
    [[nodiscard]] bool IsInitialized() const override { return initialized_; }

private:
    SimContext context_;
    bool initialized_ = false;
};

}  // namespace sk::sim
