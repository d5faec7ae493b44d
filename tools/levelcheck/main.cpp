// seekling-levelcheck FILE...: prints one line per fault ("FILE: fault") and
// exits 1 when any level is faulty, 2 on bad usage.
#include "levelcheck.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    levelcheck::Options opt;
    int files = 0, bad = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--root" && i + 1 < argc) {
            opt.contentRoot = argv[++i];
            continue;
        }
        ++files;
        const auto faults = levelcheck::CheckLevelFile(arg, opt);
        for (const auto& f : faults) std::printf("%s: %s\n", arg.c_str(), f.c_str());
        if (!faults.empty()) ++bad;
    }
    if (files == 0) {
        std::fprintf(stderr, "usage: seekling-levelcheck [--root CONTENT_DIR] LEVEL.prefab...\n");
        return 2;
    }
    return bad == 0 ? 0 : 1;
}
