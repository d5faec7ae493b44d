#pragma once
// Game-time queue of the simulated SDKs: no threads, everything the SDKs report
// runs from inside Advance, which the simulation's Pump calls once per frame.
#include <cstdint>
#include <functional>
#include <vector>

namespace sk::sim {

class SimScheduler {
public:
    // Runs `fn` from the first Advance at which `delaySeconds` of game time have
    // passed. A delay of 0 (or one scheduled from inside Advance that is already
    // due) runs within the current or next Advance. Equal due times keep call order.
    void After(double delaySeconds, std::function<void()> fn);

    // Moves game time on by `dtSeconds` and runs everything now due, in due order.
    void Advance(double dtSeconds);

    // Game seconds since the simulation started.
    [[nodiscard]] double Now() const { return now_; }
    [[nodiscard]] size_t Pending() const { return items_.size(); }

private:
    struct Item {
        double due;
        uint64_t seq;
        std::function<void()> fn;
    };
    std::vector<Item> items_;  // a heap ordered by (due, seq)
    double now_ = 0;
    uint64_t nextSeq_ = 0;
};

}  // namespace sk::sim
