/*
 * Turns instants in milliseconds into calendar fields and back, and supplies the real and
 * simulated clocks that feed those conversions. Callers reach a clock through one plain global
 * pointer, which starts at the built-in system clock; swapping it takes no lock.
 */
#include "platform/core/clock.h"

#include <chrono>
#include <ctime>

namespace sk {
namespace {
SystemClock g_system;
Clock* g_clock = &g_system;

// Days from civil date, after Howard Hinnant's public-domain algorithm.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so a leap day falls at the end of one. 1970-01-01 becomes year
    // 1969 with doy 306 and doe 135080 in era 4, and 584388 + 135080 - 719468 = 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}
}  // namespace

DateTime ToDateTime(int64_t unixMs) {
    // Rounds down rather than towards zero, so ms and rem stay non-negative before 1970: -1 gives
    // secs -1, ms 999, days -1 and rem 86399, which is 1969-12-31 23:59:59.999.
    int64_t secs = unixMs >= 0 ? unixMs / 1000 : -((-unixMs + 999) / 1000);
    int ms = static_cast<int>(unixMs - secs * 1000);
    int64_t days = secs >= 0 ? secs / 86400 : -((-secs + 86399) / 86400);
    int64_t rem = secs - days * 86400;
    int64_t z = days + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    DateTime t;
    t.year = static_cast<int>(y + (m <= 2));
    t.month = static_cast<int>(m);
    t.day = static_cast<int>(d);
    t.hour = static_cast<int>(rem / 3600);
    t.minute = static_cast<int>(rem % 3600 / 60);
    t.second = static_cast<int>(rem % 60);
    t.millisecond = ms;
    return t;
}

int64_t ToUnixMs(const DateTime& t) {
    int64_t days = DaysFromCivil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day));
    return ((days * 86400) + t.hour * 3600 + t.minute * 60 + t.second) * 1000 + t.millisecond;
}

DateTime Clock::Utc() const { return ToDateTime(NowUnixMs()); }
// Shifts the instant and splits it as if it were UTC, so ToUnixMs on the result gives the shifted
// value, not the instant.
DateTime Clock::Local() const { return ToDateTime(NowUnixMs() + int64_t{UtcOffsetMinutes()} * 60'000); }

int64_t SystemClock::NowUnixMs() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

int SystemClock::UtcOffsetMinutes() const {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return static_cast<int>(local.tm_gmtoff / 60);
}

SimulatedClock::SimulatedClock() {
    const SystemClock system;
    startMs_ = system.NowUnixMs();
    offset_ = system.UtcOffsetMinutes();
}

// Converts the running total, not each step, so fractions of a millisecond from short frames add
// up instead of being dropped.
int64_t SimulatedClock::NowUnixMs() const { return startMs_ + static_cast<int64_t>(elapsed_ * 1000.0); }

Clock& GetClock() { return *g_clock; }
// The caller must keep the clock alive while it is installed.
void SetClock(Clock* clock) { g_clock = clock ? clock : &g_system; }

}  // namespace sk
