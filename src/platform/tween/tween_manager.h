#pragma once
// Tweens and sequences. (Placeholder; the tween system replaces this file.)
namespace sk {
class TweenManager {
public:
    void Tick(float scaledDt, float unscaledDt) { (void)scaledDt; (void)unscaledDt; }
    void Clear() {}
};
}  // namespace sk
