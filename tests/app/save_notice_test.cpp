// The notice that progress cannot be saved, in the player's language, above every scene.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "app/save_notice.h"
#include "data/data_manager.h"
#include "i18n/localization.h"
#include "platform/engine/engine.h"
#include "platform/input/pointer.h"
#include "platform/registry/services.h"
#include "platform/scene/graphics.h"
#include "platform/scene/node.h"
#include "platform/services/memory_prefs.h"

namespace sk::app {
namespace {

// Reads the expected text straight from the source tables, independently of the Localization code
// under test. A missing key gives an empty string, which the test rejects before comparing.
std::string TableText(const char* language, const std::string& key) {
    std::ifstream in(std::filesystem::path(SK_SOURCE_DIR) / "content/i18n" / (std::string(language) + ".json"));
    return nlohmann::json::parse(in)["map"].value(key, std::string());
}

TEST(SaveNotice, TellsThePlayerInTheirLanguageAndGoesAfterAWhile) {
    MemoryPrefs prefs;
    // Svc() is shared by the whole process and is about to point at a local prefs object. The copy
    // is put back at the end, before that object is gone.
    Services saved = Svc();
    Svc().prefs = &prefs;
    Localization::SetLoader({});
    Localization::SetContentRoot(std::filesystem::path(SK_BINARY_DIR) / "content");
    const struct {
        LanguageCode language;
        const char* table;
        SaveProblem problem;
    } cases[] = {
        {LanguageCode::German, "German", SaveProblem::Failing},
        {LanguageCode::Japanese, "Japanese", SaveProblem::ReadOnly},
        {LanguageCode::Arabic, "Arabic", SaveProblem::Failing},
    };
    for (const auto& c : cases) {
        // The language has to be chosen before the notice is made, as its text is read without a
        // further frame.
        DataManager::SetSelectedLanguage(static_cast<int>(c.language));
        Engine engine;
        ShowSaveNotice(engine, c.problem);
        // The notice hangs in the persistent scene, not in one that a level or menu brings along.
        Node* label = engine.scenes.persistent()->root().Find("SaveNotice/Text");
        ASSERT_NE(label, nullptr);
        const std::string expected = TableText(c.table, SaveNoticeKey(c.problem));
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(label->GetComponent<Text>()->text, expected) << c.table;
        // 70 frames of 0.1 s make 7 s, by which time the whole node must be gone and not merely
        // hidden.
        for (int i = 0; i < 70; ++i) engine.Step(0.1f, InputFrame{});
        EXPECT_EQ(engine.scenes.persistent()->root().Find("SaveNotice"), nullptr) << "still shown after 7 s";
    }
    // With no problem there is no key, so there is nothing to tell.
    EXPECT_TRUE(SaveNoticeKey(SaveProblem::None).empty());
    Localization::SetContentRoot({});
    Localization::Reset();
    Svc() = saved;
}

}  // namespace
}  // namespace sk::app
