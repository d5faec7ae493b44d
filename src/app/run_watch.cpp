/*
 * Ends a run early, either by killing the process at a chosen frame or by reporting a broken game
 * invariant. The constructor parses the kill point and, when log lines matter, puts OnLine in
 * front of the present log sink. OnLine keeps the latest lines and may arm the kill, possibly from
 * another thread; AfterFrame acts on both between frames.
 */
#include "app/run_watch.h"

#include <signal.h>

#include <cstdio>

namespace sk::app {

RunWatch::RunWatch(const Options& o) : checkInvariants_(o.autoplay && o.chaos.has_value() && *o.chaos > 0) {
    if (!o.killAt.empty()) {
        const size_t plus = o.killAt.rfind('+');
        if (plus == std::string::npos) {
            killFrame_ = std::stoll(o.killAt);
        } else {
            // The last plus splits, so the text may hold one itself: "a+b+30" waits for "a+b",
            // then 30 frames.
            killText_ = o.killAt.substr(0, plus);
            killAfter_ = std::stoll(o.killAt.substr(plus + 1));
        }
    }
    if (checkInvariants_ || !killText_.empty()) {
        teed_ = true;
        previous_ = SetLogSink([this](LogLevel level, std::string_view line) { OnLine(level, line); });
    }
    invariants_.Begin();
}

RunWatch::~RunWatch() {
    if (teed_) (void)SetLogSink(std::move(previous_));
}

void RunWatch::OnLine(LogLevel level, std::string_view line) {
    {
        std::lock_guard lock(mutex_);
        tail_.emplace_back(line);
        if (tail_.size() > kTailLines) tail_.pop_front();
        if (!killText_.empty() && !killArmed_ && line.find(killText_) != std::string_view::npos) {
            killArmed_ = true;
            killFrame_ = frame_ + killAfter_;
        }
    }
    if (previous_)
        previous_(level, line);
    else
        WriteToConsole(level, line);
}

void RunWatch::BeforeFrame() { invariants_.Begin(); }

int RunWatch::AfterFrame(int64_t frame, float dt) {
    {
        std::lock_guard lock(mutex_);
        // OnLine counts from the frame about to run: text logged in frame 10 with +5 kills after
        // frame 15.
        frame_ = frame + 1;
    }
    if (killFrame_ >= 0 && frame >= killFrame_) {
        // SIGKILL cannot be caught and skips the flush at exit, so buffered output would be lost.
        std::fflush(stdout);
        raise(SIGKILL);
    }
    if (!checkInvariants_) return 0;
    const std::string broken = invariants_.Check(dt);
    if (broken.empty()) return 0;
    std::fflush(stdout);
    std::fprintf(stderr, "invariant: %s\n", broken.c_str());
    std::lock_guard lock(mutex_);
    std::fprintf(stderr, "--- the last %zu log lines ---\n", tail_.size());
    for (const std::string& l : tail_) std::fprintf(stderr, "%s\n", l.c_str());
    std::fflush(stderr);
    return 4;
}

}  // namespace sk::app
