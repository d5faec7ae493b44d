// The settings file and the simulated SDKs' "sim" object it carries. The input is read
// both ways: as a whole settings file (whose "sim" object then goes through the SDK
// reader, as at start-up) and directly as a "sim" object.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/services/settings.h"
#include "platform/sim/sim_settings.h"

namespace {

// Traps rather than asserts, so a broken rule stops the run even in a build with NDEBUG.
void Require(bool ok, const char* what) {
    if (!ok) {
        fprintf(stderr, "%s\n", what);
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    sk::Settings settings;
    // A copy of the defaults, taken before parsing, to compare with after a refusal.
    const sk::Settings before = settings;
    std::string error;
    if (sk::ParseSettings(text, settings, error)) {
        sk::sim::SimSettings sim;
        std::string simError;
        // A refused "sim" object is a normal outcome here, even inside an accepted file; it only
        // has to come with a message.
        if (!sk::sim::ParseSimSettings(settings.sim, sim, simError))
            Require(!simError.empty(), "sim object refused without an error message");
    } else {
        Require(!error.empty(), "settings refused without an error message");
        // Parsing is all or nothing: a file that fails halfway must not leave the fields read so
        // far behind. The check samples fields of the settings rather than comparing the whole
        // struct.
        Require(settings.sim == before.sim && settings.contentUrl == before.contentUrl &&
                    settings.adSdkKey == before.adSdkKey && settings.interstitialCD == before.interstitialCD &&
                    settings.milestoneTokens == before.milestoneTokens && settings.debug == before.debug,
                "refused settings file changed the settings");
    }

    // The second reading starts from fresh defaults, so nothing from the settings pass above
    // carries over.
    sk::sim::SimSettings sim;
    const sk::sim::SimSettings simBefore = sim;
    std::string simError;
    if (!sk::sim::ParseSimSettings(text, sim, simError)) {
        Require(!simError.empty(), "sim object refused without an error message");
        Require(sim.fillRate == simBefore.fillRate && sim.networks == simBefore.networks &&
                    sim.loadFailureMessages == simBefore.loadFailureMessages &&
                    sim.rewardAmount == simBefore.rewardAmount && sim.deferredDeeplink == simBefore.deferredDeeplink,
                "refused sim object changed the settings");
    } else {
        // Both ends are allowed: 0 and 1 pass, 1.01 traps. A NaN traps too, since it fails every
        // comparison.
        Require(sim.fillRate >= 0 && sim.fillRate <= 1 && sim.displayFailureRate >= 0 &&
                    sim.displayFailureRate <= 1 && sim.biddingSuccessRate >= 0 && sim.biddingSuccessRate <= 1 &&
                    sim.rewardedEarlyCloseChance >= 0 && sim.rewardedEarlyCloseChance <= 1,
                "accepted sim object holds a chance outside [0, 1]");
    }
    return 0;
}
