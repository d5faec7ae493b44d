#include "app/run.h"

#include <cstdio>

#include "platform/core/engine.h"
#include "platform/core/random.h"

namespace sk::app {

int Run(const Options& opts) {
    Rand().Seed(opts.seed);
    Engine engine;
    engine.scenes.CreateScene("Empty");
    int64_t frames = opts.frames.value_or(opts.headless ? 1 : 1);
    InputFrame input;
    for (int64_t i = 0; i < frames; ++i) engine.Step(1.0f / 60.0f, input);
    return 0;
}

}  // namespace sk::app
