#pragma once
// Wall-clock time. Nothing outside the front ends reads the system clock directly:
// everything asks the current Clock, which tests replace with a ManualClock.
#include <cstdint>

namespace sk {

struct DateTime {
    int year = 1970, month = 1, day = 1;  // month 1..12, day 1..31
    int hour = 0, minute = 0, second = 0, millisecond = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since 1970-01-01 00:00:00 UTC.
    [[nodiscard]] virtual int64_t NowUnixMs() const = 0;
    // Offset of local time from UTC at the current instant, in minutes.
    [[nodiscard]] virtual int UtcOffsetMinutes() const = 0;

    [[nodiscard]] DateTime Utc() const;
    [[nodiscard]] DateTime Local() const;
    [[nodiscard]] int64_t NowUnixSeconds() const { return NowUnixMs() / 1000; }
};

class SystemClock final : public Clock {
public:
    [[nodiscard]] int64_t NowUnixMs() const override;
    [[nodiscard]] int UtcOffsetMinutes() const override;
};

// A clock that only moves when told to.
class ManualClock final : public Clock {
public:
    explicit ManualClock(int64_t unixMs = 1'700'000'000'000, int utcOffsetMinutes = 0)
        : nowMs_(unixMs), offset_(utcOffsetMinutes) {}
    [[nodiscard]] int64_t NowUnixMs() const override { return nowMs_; }
    [[nodiscard]] int UtcOffsetMinutes() const override { return offset_; }
    void Set(int64_t unixMs) { nowMs_ = unixMs; }
    void AdvanceMs(int64_t ms) { nowMs_ += ms; }
    void SetUtcOffsetMinutes(int m) { offset_ = m; }

private:
    int64_t nowMs_;
    int offset_;
};

// The real time when it was made, moved on only by the time it is given: the clock of a
// headless run, whose frames are simulated, so that every duration the game measures (ad
// cool-downs, time away, time windows) follows the frames and a seeded run repeats however
// fast the machine is. Instants it gives are real times at the start of the run.
class SimulatedClock final : public Clock {
public:
    SimulatedClock();
    [[nodiscard]] int64_t NowUnixMs() const override;
    [[nodiscard]] int UtcOffsetMinutes() const override { return offset_; }
    void Advance(double seconds) { elapsed_ += seconds > 0 ? seconds : 0; }

private:
    int64_t startMs_;
    int offset_;
    double elapsed_ = 0;
};

// Converts milliseconds since the epoch to a calendar date and time (proleptic Gregorian).
[[nodiscard]] DateTime ToDateTime(int64_t unixMs);
// The inverse of ToDateTime.
[[nodiscard]] int64_t ToUnixMs(const DateTime& t);

// The process-wide clock (a SystemClock unless replaced). Not owned.
Clock& GetClock();
void SetClock(Clock* clock);  // nullptr restores the system clock

}  // namespace sk
