/*
 * Builds JSON documents in memory and writes them under the content root. The level catalogue is
 * one prefab object saved to two paths, so a change to it reaches both copies. The font table
 * lists system font files by face name, after checking that each file exists. Both writers go
 * through WriteJson, which creates the folders and turns a failed write into an exception.
 */
#include "catalogue.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace levelgen {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

void WriteJson(const fs::path& p, const json& j) {
    fs::create_directories(p.parent_path());
    std::ofstream f(p, std::ios::binary);
    f << j.dump(1) << "\n";
    // A failed open ends up here too, because writing to a stream without an open file leaves it
    // in a failed state.
    if (!f) throw std::runtime_error("cannot write " + p.string());
}

}  // namespace

void WriteCatalogue(const std::string& contentRoot, int count) {
    json levels = json::array();
    // Level numbers start at 1, so a count of 3 gives psb 1, 2 and 3; a count of 0 leaves the
    // array empty.
    for (int psb = 1; psb <= count; ++psb) levels.push_back({{"psb", psb}});
    json config = {{"type", "ConfigNew"},
                   {"configTypes", json::array({{{"themeName", "Cozy Places"}, {"levelConfigs", levels}}})}};
    const json prefab = {{"format", 1}, {"root", {{"name", "ConfigNew"}, {"components", json::array({config})}}}};
    WriteJson(fs::path(contentRoot) / "Assets/Resources_moved/ConfigNew_remote.prefab", prefab);
    WriteJson(fs::path(contentRoot) / "Resources/ConfigNew_builtin.prefab", prefab);
}

void WriteFonts(const std::string& contentRoot) {
    // face name -> system font file (from Debian packages) and face index in a collection.
    struct Face {
        const char* name;
        const char* path;
        int index;
        const char* package;
    };
    static const Face faces[] = {
        {"ui", "/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf", 0, "fonts-comfortaa"},
        {"ui_regular", "/usr/share/fonts/truetype/comfortaa/Comfortaa-Regular.ttf", 0, "fonts-comfortaa"},
        {"latin", "/usr/share/fonts/truetype/noto/NotoSans-Bold.ttf", 0, "fonts-noto-core"},
        {"cyrillic", "/usr/share/fonts/truetype/noto/NotoSans-Bold.ttf", 0, "fonts-noto-core"},
        // Noto Sans CJK collection order: JP, KR, SC, TC, HK.
        {"cjk", "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc", 2, "fonts-noto-cjk"},
        {"japanese", "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc", 0, "fonts-noto-cjk"},
        {"korean", "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc", 1, "fonts-noto-cjk"},
        {"arabic", "/usr/share/fonts/truetype/noto/NotoNaskhArabic-Bold.ttf", 0, "fonts-noto-core"},
        {"emoji", "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf", 0, "fonts-noto-color-emoji"},
    };
    // The fallback and byLanguage lists refer to faces by name, so a name added there needs a row
    // in the table above.
    json j = {{"faces", json::object()},
              {"fallback", json::array({"ui", "latin", "cyrillic", "cjk", "korean", "arabic", "emoji"})},
              {"byLanguage", {{"en", "ui"}, {"pt", "ui"}, {"es", "ui"}, {"de", "ui"}, {"fr", "ui"}, {"ru", "ui"},
                              {"zh", "cjk"}, {"ja", "japanese"}, {"ko", "korean"}, {"ar", "arabic"}}}};
    for (const Face& f : faces) {
        // Throwing here, before WriteJson runs, leaves an earlier fonts.json as it was.
        if (!fs::exists(f.path)) throw std::runtime_error(std::string("font file missing: ") + f.path + " (install " + f.package + ")");
        j["faces"][f.name] = {{"path", f.path}, {"index", f.index}, {"package", f.package}};
    }
    WriteJson(fs::path(contentRoot) / "Fonts/fonts.json", j);
}

}  // namespace levelgen
