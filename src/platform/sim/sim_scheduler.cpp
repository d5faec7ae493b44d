#include "platform/sim/sim_scheduler.h"

#include <algorithm>

namespace sk::sim {
namespace {
// Frame times are floats: 20 frames of 0.1 s add up to a hair under or over 2 s.
// Anything due within a microsecond of now counts as due.
constexpr double kDueSlackSeconds = 1e-6;

struct Later {
    template <class T>
    bool operator()(const T& a, const T& b) const {
        return a.due != b.due ? a.due > b.due : a.seq > b.seq;
    }
};
}  // namespace

void SimScheduler::After(double delaySeconds, std::function<void()> fn) {
    if (!(delaySeconds > 0)) delaySeconds = 0;  // also catches NaN
    items_.push_back(Item{now_ + delaySeconds, nextSeq_++, std::move(fn)});
    std::push_heap(items_.begin(), items_.end(), Later{});
}

void SimScheduler::Advance(double dtSeconds) {
    if (dtSeconds > 0) now_ += dtSeconds;
    while (!items_.empty() && items_.front().due <= now_ + kDueSlackSeconds) {
        std::pop_heap(items_.begin(), items_.end(), Later{});
        std::function<void()> fn = std::move(items_.back().fn);
        items_.pop_back();
        fn();
    }
}

}  // namespace sk::sim
