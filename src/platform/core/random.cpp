/*
 * Draws bounded integers and floats from a 64-bit engine; an empty or reversed range returns the
 * lower bound without using up a random number.
 */
#include "platform/core/random.h"

namespace sk {

int Random::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    // The distribution includes both ends, so Range(0, 3) draws from 0 to 2.
    std::uniform_int_distribution<int> d(minInclusive, maxExclusive - 1);
    return d(engine_);
}

float Random::Range(float minInclusive, float maxInclusive) {
    if (maxInclusive <= minInclusive) return minInclusive;
    // 24 random bits give every float step of [0, 1] including both ends.
    uint64_t bits = engine_() >> 40;
    float t = static_cast<float>(bits) / static_cast<float>((1u << 24) - 1);
    return minInclusive + (maxInclusive - minInclusive) * t;
}

Random& Rand() {
    static Random r(1);
    return r;
}

}  // namespace sk
