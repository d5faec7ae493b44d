// The real program played carelessly (--chaos 0.3) for three levels with the seeds that, before
// their fixes, found a level dialog (the pause dialog, the leave question) or the
// level-cleared banner left over the home screen. Every invariant is checked after every
// frame; a broken one ends the run with status 4 and names the rule.
#include <gtest/gtest.h>

#include "e2e_support.h"

namespace e2e {
namespace {

class ChaosRuns : public ServerTest {};

TEST_F(ChaosRuns, CarelessPlayHoldsEveryInvariant) {
    for (const char* seed : {"1", "2", "8"}) {
        SCOPED_TRACE(std::string("seed ") + seed);
        const std::filesystem::path data = dir.path / (std::string("data") + seed);
        RunResult r = RunSeekling(dir.path, {"--headless", "--data-dir", data.string(), "--settings", settings.string(),
                                             "--autoplay", "--chaos", "0.3", "--levels", "3", "--seed", seed});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(CountOf(r.out, "autoplay: level won ("), 3);
        EXPECT_GT(CountOf(r.out, "autoplay: chaos "), 50);
    }
}

}  // namespace
}  // namespace e2e
