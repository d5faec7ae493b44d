/*
 * Wires the simulated SDKs to one set of settings, one random source and one scheduler, and steps
 * them all each frame. Both public constructors end in the private one, where a null presenter
 * means a headless one is created and owned.
 */
#include "platform/sim/simulation.h"

#include <cmath>

#include "platform/core/log.h"
#include "platform/sim/headless_ad_presenter.h"

namespace sk::sim {

namespace {
// The headless player draws from its own stream so that adding or removing an
// ad does not shift the outcomes of every other SDK.
constexpr uint64_t kPresenterSeedSalt = 0x9e3779b97f4a7c15ull;
}  // namespace

Simulation::Simulation(SimSettings settings, std::filesystem::path dataDir, uint64_t seed, IAdPresenter& presenter)
    : Simulation(std::move(settings), std::move(dataDir), seed, &presenter) {}

Simulation::Simulation(SimSettings settings, std::filesystem::path dataDir, uint64_t seed)
    : Simulation(std::move(settings), std::move(dataDir), seed, nullptr) {}

// Members are initialised in declaration order, so settings_ is filled before the headless
// presenter and context_ refer to it.
Simulation::Simulation(SimSettings settings, std::filesystem::path dataDir, uint64_t seed, IAdPresenter* presenter)
    : settings_(std::move(settings)),
      random_(seed),
      ownedPresenter_(presenter ? nullptr
                                : std::make_unique<HeadlessAdPresenter>(settings_, seed ^ kPresenterSeedSalt)),
      context_{settings_, random_, scheduler_, std::move(dataDir)},
      ads_(context_, presenter ? *presenter : *ownedPresenter_),
      bidding_(context_),
      attribution_(context_),
      analytics_(context_),
      social_(context_),
      push_(context_) {}

void Simulation::Pump(float dtSeconds) {
    // An infinite step would make every queued item due at once.
    if (!std::isfinite(dtSeconds) || dtSeconds < 0) {
        LogError("Simulation: frame time is negative or not a number; counted as 0");
        dtSeconds = 0;
    }
    // The presenter goes first, so whatever it queues without delay runs in the Advance that
    // follows.
    ads_.PumpPresenter(dtSeconds);
    scheduler_.Advance(dtSeconds);
    push_.Pump(dtSeconds);
}

}  // namespace sk::sim
