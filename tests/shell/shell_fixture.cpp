/*
 * Prepares a game's content tree before boot. It swaps the localization loader for two in-memory
 * tables, writes a mascot prefab if there is none, then gathers image names from the prefab and
 * scene JSON and writes a white PNG for each one absent. The mascot comes first so that the
 * directory walk reads it too. Files already on disk stay as they are.
 */
#include "shell/shell_fixture.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "i18n/localization.h"
#include <sstream>

namespace shelltest {
namespace {
using json = nlohmann::json;

void Write(const std::filesystem::path& p, const std::string& text) {
    std::filesystem::create_directories(p.parent_path());
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is read back.
    std::ofstream(p, std::ios::binary) << text;
}

void CollectPngs(const json& j, std::set<std::string>& out) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        // Drops a '#' suffix: "a.png#b" becomes "a.png". Without a '#', find gives npos and the
        // whole string stays.
        s = s.substr(0, s.find('#'));
        if (s.size() > 4 && s.compare(s.size() - 4, 4, ".png") == 0) out.insert(s);
    } else if (j.is_structured()) {
        for (const json& e : j) CollectPngs(e, out);
    }
}
}  // namespace

void WriteStandIns(coretest::Game& g) {
    // Every language reads one small table: the labels these tests look at.
    Localization::SetLoader([](const std::string& address) -> std::optional<std::string> {
        if (address.find("German") != std::string::npos)
            return R"({"map": {"play": "Spielen", "level": "Level xxxx [de]", "exit_title": "Verlassen?", "sound": "Ton"}})";
        return R"({"map": {"play": "Play", "level": "Level xxxx", "exit_title": "Leave level?", "sound": "Sound"}})";
    });
    Localization::Reset();
    const auto mascot = g.content / "Resources/Mascot.prefab";
    if (!std::filesystem::exists(mascot)) {
        auto anim = [](double d) {
            return json{{"duration", d}, {"tracks", json::array({json{{"bone", "Head"}, {"rot", json::array({json::array({0, 0}), json::array({d, 5})})}}})}};
        };
        json root = {{"name", "Mascot"},
                     {"rect", {{"size", {400, 420}}}},
                     {"components", json::array({json{{"type", "SkeletonView"},
                                                      {"animations", {{"idle", anim(1.6)}, {"idle2", anim(2.6)}, {"idle3", anim(2.967)}}}}})},
                     {"children", json::array({json{{"name", "Head"}}})}};
        Write(mascot, json{{"format", 1}, {"root", root}}.dump());
    }
    std::set<std::string> pngs;
    for (auto& e : std::filesystem::recursive_directory_iterator(g.content)) {
        const auto ext = e.path().extension();
        if (!e.is_regular_file() || (ext != ".prefab" && ext != ".scene")) continue;
        std::ifstream in(e.path());
        // With exceptions off, malformed JSON comes back as a discarded value and the file is
        // skipped.
        json j = json::parse(in, nullptr, false);
        if (!j.is_discarded()) CollectPngs(j, pngs);
    }
    // Writing waits until the walk is over, so no files appear under the running iterator.
    for (const std::string& p : pngs)
        if (!std::filesystem::exists(g.content / p)) Write(g.content / p, coretest::EncodePng(4, 4, 0xffffffff));
}
}  // namespace shelltest
