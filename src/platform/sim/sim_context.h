#pragma once
// What every simulated SDK shares: the knobs, the seeded random source, the
// game-time queue and the data directory. Owned by Simulation.
#include <filesystem>

#include "platform/core/random.h"
#include "platform/services/sdk.h"
#include "platform/sim/sim_scheduler.h"
#include "platform/sim/sim_settings.h"

namespace sk::sim {

// The simulated SDKs implement the interfaces of platform/services/sdk.h and use their
// values by the same names.
using namespace sk::sdk;

struct SimContext {
    const SimSettings& settings;
    Random& random;
    SimScheduler& scheduler;
    std::filesystem::path dataDir;

    // True with probability `rate`; 0 and 1 are certain and draw nothing.
    [[nodiscard]] bool Chance(float rate) const {
        if (rate <= 0) return false;
        if (rate >= 1) return true;
        return random.Value() < rate;
    }
};

}  // namespace sk::sim
