// seekling-levelcheck [--root DIR] [--report] FILE...: prints one line per fault
// ("FILE: fault") and exits 1 when any level is faulty, 2 on bad usage.
// --report also measures each level as a player meets it (each target's size on
// screen, how much of it is covered, its contrast with what is around it, what it
// rests on, the clutter) and counts a target outside the fairness bounds, or a
// level off its place on the difficulty curve, as a fault.
#include "levelcheck.h"

#include <algorithm>
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    levelcheck::Options opt;
    bool report = false;
    int files = 0, bad = 0;
    size_t targets = 0, covered = 0, floating = 0, faults = 0;
    float smallest = 1e9f;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--root" && i + 1 < argc) {
            opt.contentRoot = argv[++i];
            continue;
        }
        if (arg == "--report") {
            report = true;
            continue;
        }
        ++files;
        auto found = levelcheck::CheckLevelFile(arg, opt);
        for (const auto& f : found) std::printf("%s: %s\n", arg.c_str(), f.c_str());
        if (report) {
            const levelcheck::LevelReport r = levelcheck::ReportLevelFile(arg, opt);
            std::fputs(levelcheck::FormatReport(arg, r).c_str(), stdout);
            for (const auto& t : r.targets) {
                ++targets;
                if (t.covered > 0.05f) ++covered;
                if (!t.supported) ++floating;
                smallest = std::min(smallest, t.screenPx);
            }
            faults += r.faults.size();
            if (!r.faults.empty()) found.push_back("report");
        }
        if (!found.empty()) ++bad;
    }
    if (files == 0) {
        std::fprintf(stderr, "usage: seekling-levelcheck [--root CONTENT_DIR] [--report] LEVEL.prefab...\n");
        return 2;
    }
    if (report)
        std::printf("summary: %d levels, %zu targets, %zu partly covered, %zu floating, smallest %.1f px on screen, %zu report faults\n", files,
                    targets, covered, floating, targets ? double(smallest) : 0.0, faults);
    return bad == 0 ? 0 : 1;
}
