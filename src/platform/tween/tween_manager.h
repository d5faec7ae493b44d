#pragma once
// Tweens and sequences. (Placeholder; the tween system replaces this file.)
#include <cstdint>
namespace sk {
class TweenManager {
public:
    void SetFrameCounter(const uint64_t*) {}
    void Tick(float scaledDt, float unscaledDt) { (void)scaledDt; (void)unscaledDt; }
    void KillDoomed() {}
    void Clear() {}
};
}  // namespace sk
