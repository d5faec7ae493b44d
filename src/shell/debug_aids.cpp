/*
 * Three independent components that print the local time, fill two level labels, and collect
 * picture numbers from the catalogue; none of them calls another.
 */
#include "shell/debug_aids.h"

#include "data/config_manager.h"
#include "platform/core/clock.h"
#include "platform/core/log.h"

void Test::TestBtn() {
    const sk::DateTime now = sk::GetClock().Local();
    // Pads to two digits, so 7 becomes "07" and 12 stays "12".
    auto two = [](int v) { return (v < 10 ? "0" : "") + std::to_string(v); };
    const std::string date = std::to_string(now.year) + "-" + two(now.month) + "-" + two(now.day);
    sk::LogInfo(date + " " + two(now.hour) + ":" + two(now.minute) + ":" + two(now.second));
    sk::LogInfo(date);
}

void ArtPreviewItem::Awake() {
    // A label assigned beforehand is kept; the child lookup only fills an empty reference.
    if (!lbLevel)
        if (sk::Node* n = node()->FindChild("lbLevel")) lbLevel = n->GetComponent<sk::Text>();
    if (!lbRealLevel)
        if (sk::Node* n = node()->FindChild("lbRealLevel")) lbRealLevel = n->GetComponent<sk::Text>();
}

void ArtPreviewItem::Setup(int level, int realLevel) {
    if (sk::Text* t = lbLevel.get()) t->text = std::to_string(level);
    if (sk::Text* t = lbRealLevel.get()) t->text = std::to_string(realLevel);
}

void Tteset::Start() {
    const ConfigNew* c = config;
    if (!c)
        if (const ConfigManager* m = ConfigManager::Instance()) c = m->configNew;
    // front() needs at least one theme, so a missing or empty catalogue leaves `order.levels` as
    // it was.
    if (!c || c->configTypes.empty()) return;
    for (const LevelConfig& l : c->configTypes.front().levelConfigs) order.levels.push_back(l.psb);
}
