// Seeded random source with a fixed algorithm (SplitMix64), so that a seed
// gives the same content on every compiler and standard library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace levelgen {

class Rng {
public:
    explicit Rng(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
    uint64_t Next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    float Uniform() { return float(Next() >> 40) / float(1ull << 24); }  // [0, 1)
    float Range(float lo, float hi) { return lo + (hi - lo) * Uniform(); }
    int Int(int lo, int hi) { return lo + int(Next() % uint64_t(hi - lo + 1)); }  // inclusive
    bool Chance(float p) { return Uniform() < p; }
    template <class T>
    void Shuffle(std::vector<T>& v) {
        for (size_t i = v.size(); i > 1; --i) std::swap(v[i - 1], v[size_t(Next() % i)]);
    }
    template <class T>
    const T& Pick(const std::vector<T>& v) { return v[size_t(Next() % v.size())]; }

private:
    uint64_t state_;
};

}  // namespace levelgen
