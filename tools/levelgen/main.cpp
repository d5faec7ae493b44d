// seekling-levelgen: builds the game's generated content into a content root.
//   seekling-levelgen levels    --out ROOT --first N --last M [--seed S] [--preview DIR]
//   seekling-levelgen catalogue --out ROOT --count N
//   seekling-levelgen fonts     --out ROOT
//   seekling-levelgen ui        --out ROOT
//   seekling-levelgen audio     --out ROOT
#include "catalogue.h"
#include "level.h"
#include "tasks.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>

namespace {

// Turns the command line into a map of flag names to values and hands it to the generator named by
// the first argument. Each flag takes exactly one value, and a flag no command reads is stored but
// has no effect. Mistakes in the shape of the command line print the usage text and return 2,
// while an exception thrown after parsing is reported with the command's name and returns 1.
int Usage() {
    std::fprintf(stderr,
                 "usage: seekling-levelgen levels --out ROOT --first N --last M [--seed S] [--preview DIR]\n"
                 "       seekling-levelgen catalogue --out ROOT --count N\n"
                 "       seekling-levelgen fonts|ui|audio --out ROOT\n");
    return 2;
}

// An absent flag yields def. The end pointer must have moved and must stand on the terminating
// zero, so an empty value and "12x" both throw instead of being read as 0 and 12.
long Number(const std::map<std::string, std::string>& a, const std::string& key, long def) {
    auto it = a.find(key);
    if (it == a.end()) return def;
    char* end = nullptr;
    const long v = std::strtol(it->second.c_str(), &end, 10);
    if (end == it->second.c_str() || *end != 0) throw std::runtime_error("--" + key + " needs a number, got \"" + it->second + "\"");
    return v;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string cmd = argv[1];
    std::map<std::string, std::string> a;
    for (int i = 2; i < argc; ++i) {
        const std::string k = argv[i];
        // The last argument cannot be a flag, as no value would follow it.
        if (k.rfind("--", 0) != 0 || i + 1 >= argc) {
            std::fprintf(stderr, "seekling-levelgen: bad argument \"%s\"\n", k.c_str());
            return Usage();
        }
        // The extra increment consumes the value, so a value may itself begin with "--". A
        // repeated flag keeps its last value.
        a[k.substr(2)] = argv[++i];
    }
    if (!a.count("out")) return Usage();
    const std::string out = a["out"];
    try {
        if (cmd == "levels") {
            // first is initialised before last reads it as a default, so "--first 7" alone builds
            // just level 7.
            const long first = Number(a, "first", 1), last = Number(a, "last", first), seed = Number(a, "seed", 1);
            if (first < 1 || last < first) throw std::runtime_error("--first and --last must give a range of psb numbers from 1");
            levelgen::EmojiFont font(levelgen::DefaultEmojiFontPath());
            for (long psb = first; psb <= last; ++psb) {
                levelgen::LevelOptions opt;
                opt.psb = int(psb);
                opt.seed = uint64_t(seed);
                opt.contentRoot = out;
                if (a.count("preview")) opt.previewPath = a["preview"] + "/level_" + std::to_string(psb) + ".jpg";
                // A level that throws ends the whole run, so the later numbers are not attempted.
                levelgen::GenerateLevel(opt, font);
            }
        } else if (cmd == "catalogue") {
            levelgen::WriteCatalogue(out, int(Number(a, "count", 30)));
        } else if (cmd == "fonts") {
            levelgen::WriteFonts(out);
        } else if (cmd == "ui") {
            levelgen::WriteUiArt(out);
        } else if (cmd == "audio") {
            levelgen::WriteAudio(out);
        } else {
            return Usage();
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "seekling-levelgen %s: %s\n", cmd.c_str(), e.what());
        return 1;
    }
    return 0;
}
