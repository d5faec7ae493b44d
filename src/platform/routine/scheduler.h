#pragma once
// Timed routines and delayed calls. (Placeholder; the routine system replaces this file.)
namespace sk {
class Scheduler {
public:
    void Tick(float scaledDt, float unscaledDt) { (void)scaledDt; (void)unscaledDt; }
    void Clear() {}
};
}  // namespace sk
