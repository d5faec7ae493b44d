#pragma once
// What a run of the program watches frame by frame: the game invariants (chaos runs of the
// built-in player), and the testing kill point of --kill-at.
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "app/options.h"
#include "autoplay/invariants.h"
#include "platform/core/log.h"

namespace sk::app {

class RunWatch {
public:
    explicit RunWatch(const Options& o);
    ~RunWatch();
    RunWatch(const RunWatch&) = delete;
    RunWatch& operator=(const RunWatch&) = delete;

    // Before each frame.
    void BeforeFrame();
    // After frame `frame` (counted from 0) of `dt` game seconds: 0 to go on, or the status the
    // run ends with (4: an invariant broke; its line and the last 80 log lines are on stderr).
    [[nodiscard]] int AfterFrame(int64_t frame, float dt);

    static constexpr size_t kTailLines = 80;

private:
    void OnLine(LogLevel level, std::string_view line);

    bool checkInvariants_ = false;
    Invariants invariants_;
    std::string killText_;       // kill N frames after the first log line holding it
    int64_t killAfter_ = -1;     // those N, or the frame itself when killText_ is empty
    int64_t killFrame_ = -1;     // the frame to die at; -1: not yet known
    bool killArmed_ = false;     // the text was seen
    int64_t frame_ = 0;
    std::mutex mutex_;           // log lines may come from worker threads
    std::deque<std::string> tail_;
    LogSink previous_;
    bool teed_ = false;
};

}  // namespace sk::app
