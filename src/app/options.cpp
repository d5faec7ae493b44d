/*
 * Turns the arguments into an Options in one pass from left to right, stopping at the first
 * problem with a message. Numbers go through two strict converters, and each option then applies
 * its own range. Rules that tie one option to another wait until the pass is over, so the order on
 * the command line does not matter. A repeated option overwrites the earlier value. After a
 * failure the Options may hold part of the input, so use it only on success.
 */
#include "app/options.h"

#include <charconv>
#include <cmath>

namespace sk::app {

namespace {
// 30 * 24 * 3600 is 2,592,000 seconds, about 311 million frames at 120 a second.
constexpr double kMaxSeconds = 30.0 * 24 * 3600;
}  // namespace
namespace {

// The whole string must be the number: "12x" stops at the x and is refused, as are an empty
// string, a leading plus or space, and a value beyond 64 bits.
bool ToInt(const std::string& s, int64_t& v) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc() && p == s.data() + s.size();
}

bool ToDouble(const std::string& s, double& v) {
    if (s.empty()) return false;
    size_t used = 0;
    try {
        // stod throws when no number starts the string or when it is out of range; both become a
        // plain false here.
        v = std::stod(s, &used);
    } catch (...) {
        return false;
    }
    // stod stops quietly at trailing text and accepts "nan" and "inf", so both are ruled out here.
    return used == s.size() && std::isfinite(v);
}

}  // namespace

// A string literal, so the caller frees nothing. The defaults it quotes are typed by hand and must
// follow those in Options.
const char* UsageText() {
    return "usage: seekling [options]\n"
           "  --headless            run without a window (simulated time, as fast as possible)\n"
           "  --autoplay            a built-in player plays the game\n"
           "  --miss-rate R         autoplay: share of taps that miss, 0..1 (default 0.1)\n"
           "  --chaos P             autoplay: at each decision, with probability P (0..1), act as a careless\n"
           "                        player would; game invariants are checked after every frame and a broken\n"
           "                        one ends the run with status 4\n"
           "  --levels N            autoplay: exit 0 after N won levels (3 when the run's limit comes first)\n"
           "  --seconds S           stop after S seconds of game time\n"
           "  --frames N            stop after N frames\n"
           "  --seed N              seed of the random source (default 1)\n"
           "  --data-dir DIR        preferences, caches and local records (default: XDG data dir)\n"
           "  --settings FILE       settings file (JSON)\n"
           "  --content DIR         content root (default: the bundled content)\n"
           "  --screenshot FILE     write a PNG of the last frame when the run ends\n"
           "  --lang CODE           the device's system language (ISO 639-1, e.g. en, zh, ar)\n"
           "  --dump-prefs          print every stored key as JSON and exit\n"
           "  --help                this text\n"
           "testing options:\n"
           "  --kill-at N|TEXT+N    kill the process (SIGKILL) at frame N, or N frames after the first log\n"
           "                        line that holds TEXT: a crash at an exact moment of play\n";
}

// --help only sets a flag and the pass goes on, so a bad argument after it still fails.
bool ParseOptions(const std::vector<std::string>& args, Options& o, std::string& error) {
    bool missRateGiven = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument and moves i past it, so the loop does not read it as an option.
        // One that starts with two dashes counts as missing; "-3" is taken and left to the range
        // check.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) {
                error = a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        int64_t n = 0;
        double d = 0;
        if (a == "--headless") o.headless = true;
        else if (a == "--autoplay") o.autoplay = true;
        else if (a == "--dump-prefs") o.dumpPrefs = true;
        else if (a == "--help" || a == "-h") o.help = true;
        else if (a == "--levels") {
            if (!value(v)) return false;
            // The comma operator stores the message, then yields false as the result.
            if (!ToInt(v, n) || n < 1 || n > 1000000) return error = "--levels needs a whole number of at least 1, not \"" + v + "\"", false;
            o.levels = static_cast<int>(n);
        } else if (a == "--frames") {
            if (!value(v)) return false;
            if (!ToInt(v, n) || n < 1) return error = "--frames needs a whole number of at least 1, not \"" + v + "\"", false;
            o.frames = n;
        } else if (a == "--seconds") {
            if (!value(v)) return false;
            // Thirty days of game time; far past it the frame count is no longer a number.
            if (!ToDouble(v, d) || !(d > 0 && d <= kMaxSeconds))
                return error = "--seconds needs a positive number of at most " + std::to_string(static_cast<int>(kMaxSeconds)) +
                               ", not \"" + v + "\"",
                       false;
            o.seconds = d;
        } else if (a == "--seed") {
            if (!value(v)) return false;
            // Parsed as signed, so seeds end at the largest int64_t and the cast below keeps the
            // value.
            if (!ToInt(v, n) || n < 0) return error = "--seed needs a whole number of at least 0, not \"" + v + "\"", false;
            o.seed = static_cast<uint64_t>(n);
        } else if (a == "--miss-rate") {
            if (!value(v)) return false;
            if (!ToDouble(v, d) || d < 0 || d > 1) return error = "--miss-rate needs a number from 0 to 1, not \"" + v + "\"", false;
            o.missRate = d;
            // missRate has a default of 0.1, so its value alone cannot tell whether the option was
            // given.
            missRateGiven = true;
        } else if (a == "--chaos") {
            if (!value(v)) return false;
            if (!ToDouble(v, d) || d < 0 || d > 1) return error = "--chaos needs a number from 0 to 1, not \"" + v + "\"", false;
            o.chaos = d;
        } else if (a == "--kill-at") {
            if (!value(o.killAt)) return false;
            int64_t frames = 0;
            // The last plus splits the value, so TEXT may hold one itself: "a+b+5" means 5 frames
            // after "a+b". "+5" is refused because its text is empty. The string is only checked
            // here and stays whole in killAt.
            const size_t plus = o.killAt.rfind('+');
            const bool ok = plus == std::string::npos
                                ? ToInt(o.killAt, frames) && frames >= 0
                                : plus > 0 && ToInt(o.killAt.substr(plus + 1), frames) && frames >= 0;
            if (!ok) return error = "--kill-at needs a frame number or TEXT+FRAMES, not \"" + o.killAt + "\"", false;
        } else if (a == "--data-dir") {
            if (!value(o.dataDir)) return false;
        } else if (a == "--settings") {
            if (!value(o.settingsFile)) return false;
        } else if (a == "--content") {
            if (!value(o.contentDir)) return false;
        } else if (a == "--screenshot") {
            if (!value(o.screenshot)) return false;
        } else if (a == "--lang") {
            if (!value(v)) return false;
            // Checks the shape only, not whether the language exists: "zh-Hans" passes with 7
            // characters, "e" is too short and "en1" has a digit.
            bool ok = v.size() >= 2 && v.size() <= 8;
            for (char c : v) ok = ok && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_');
            if (!ok) return error = "--lang needs a language code such as en or zh, not \"" + v + "\"", false;
            o.lang = v;
        } else {
            error = "unknown option \"" + a + "\"";
            return false;
        }
    }
    // They only mean something to the built-in player; without it they would be ignored.
    if (!o.autoplay && (o.levels || missRateGiven || o.chaos))
        return error = "--levels, --miss-rate and --chaos are for --autoplay; add --autoplay or leave them out", false;
    return true;
}

}  // namespace sk::app
