#pragma once
// The game's one seedable source of randomness.
#include <cstdint>
#include <random>

namespace sk {

class Random {
public:
    explicit Random(uint64_t seed = 1) : engine_(seed) {}
    void Seed(uint64_t seed) { engine_.seed(seed); }
    // Uniform integer in [minInclusive, maxExclusive); returns min when the range is empty.
    int Range(int minInclusive, int maxExclusive);
    // Uniform float in [minInclusive, maxInclusive].
    float Range(float minInclusive, float maxInclusive);
    // Uniform float in [0, 1].
    float Value() { return Range(0.0f, 1.0f); }

private:
    std::mt19937_64 engine_;
};

// The process-wide source, seeded by the program (--seed) or by tests.
Random& Rand();

}  // namespace sk
