// LocalTarget, Translatable and the prefab form of the localization components.
#include "i18n/fix_text_width.h"
#include "i18n/local_target.h"
#include "i18n/register_i18n.h"
#include "i18n_fixture.h"
#include "platform/scene/prefab.h"
#include "shell/dialog_language.h"
#include "shell/register_language.h"

namespace {

// Adds prefab parsing to the localization world: tests build a tree from JSON, attach it to the
// scene, switch language and read the labels back.
struct TextTargetTest : I18nWorld {
    void SetUp() override {
        I18nWorld::SetUp();
        // The prefabs below name their components by type string, so both registrations have to be
        // done before the first Parse.
        RegisterI18nComponents();
        RegisterLanguageComponents();  // the language list is a screen of the shell
        // Both tables have the same keys with different texts, so a label's text shows which
        // language it was last set from.
        tables = {{"English", R"({"map": {"title": "Settings", "body": "Sound"}})"},
                  {"Spanish", R"({"map": {"title": "Ajustes", "body": "Sonido"}})"}};
        Choose(LanguageCode::English);
    }
    // Returns null when the load fails, with the reason in `lastError`, which each call
    // overwrites. The caller owns the tree until it is moved into the scene.
    std::unique_ptr<sk::Node> Parse(const std::string& doc) {
        sk::PrefabContext ctx;
        ctx.address = "Resources/Test.prefab";
        std::string error;
        auto tree = sk::ParsePrefab(doc, ctx, error);
        lastError = error;
        return tree;
    }
    std::string lastError;
    // Neither lookup is checked, so `path` must lead from `root` to an existing node that has a
    // Text.
    static std::string TextOf(sk::Node* root, const char* path) { return root->Find(path)->GetComponent<sk::Text>()->text; }
};

// Paths are relative to the node whose component holds them: "Panel/Body" starts at Screen,
// "Plain" at Body. Title names no label and has a Text beside its LocalTarget, while Body has no
// Text and names two children. The "-" texts are in neither table, so a label that was missed
// stands out.
const char* const kScreen = R"({"format": 1, "root": {
  "name": "Screen",
  "components": [{"type": "Translatable", "localTargets": ["Panel/Body", "Title"]}],
  "children": [
    {"name": "Title", "components": [{"type": "Text", "text": "-"}, {"type": "LocalTarget", "keyCode": "title"}]},
    {"name": "Panel", "active": false, "children": [
      {"name": "Body", "components": [
        {"type": "LocalTarget", "keyCode": "body", "textTarget": "Plain", "textTargetPro": "Rich"}],
       "children": [
        {"name": "Plain", "components": [{"type": "Text", "text": "-"}]},
        {"name": "Rich", "components": [{"type": "Text", "text": "-"}]}]}]}]}})";

}  // namespace

TEST_F(TextTargetTest, TranslatableRelabelsItsListOpenOrClosedAndSetsBothLabelsOfATarget) {
    auto tree = Parse(kScreen);
    ASSERT_TRUE(tree) << lastError;
    sk::Node* screen = scene->root().AddChild(std::move(tree));
    // With the screen closed as well as Panel, the refresh has to reach labels under two inactive
    // nodes.
    screen->SetActive(false);
    Choose(LanguageCode::Spanish);
    screen->GetComponent<Translatable>()->RefreshLanguage();
    EXPECT_EQ(TextOf(screen, "Title"), "Ajustes");
    EXPECT_EQ(TextOf(screen, "Panel/Body/Plain"), "Sonido");
    EXPECT_EQ(TextOf(screen, "Panel/Body/Rich"), "Sonido");
    EXPECT_TRUE(errors.empty());
}

TEST_F(TextTargetTest, LabelFoundOnItsOwnObjectIsRememberedAndAMissingKeyClearsIt) {
    sk::Node* n = Label(&scene->root(), "L", "title");
    // Nothing has called Flush yet, so the label has to be found and bound in the course of this
    // frame.
    Frame();
    auto* target = n->GetComponent<LocalTarget>();
    EXPECT_EQ(target->textTarget.get(), n->GetComponent<sk::Text>());
    EXPECT_FALSE(target->textTargetPro) << "a second label is set only when given";
    target->keyCode = "not_in_tables";
    // Called by hand, so the new key is looked up without waiting for another frame.
    target->Flush();
    EXPECT_EQ(n->GetComponent<sk::Text>()->text, "");
}

TEST_F(TextTargetTest, BrokenBindingsAreReportedAndLoseNothingElse) {
    // Two paths lead nowhere: "Nowhere" in the list and "Gone" as the second label of T. Unlike
    // the wrongly typed fields in the next test, these must not fail the load; they come to light
    // when the binding is used.
    auto tree = Parse(R"({"format": 1, "root": {"name": "S",
      "components": [{"type": "Translatable", "localTargets": ["Nowhere", "T"]}],
      "children": [{"name": "T", "components": [{"type": "Text"},
                   {"type": "LocalTarget", "keyCode": "title", "textTargetPro": "Gone"}]}]}})");
    ASSERT_TRUE(tree) << lastError;
    sk::Node* s = scene->root().AddChild(std::move(tree));
    s->GetComponent<Translatable>()->RefreshLanguage();
    // The second refresh is deliberate: if broken bindings were reported each time, there would be
    // four errors instead of two.
    s->GetComponent<Translatable>()->RefreshLanguage();
    EXPECT_EQ(TextOf(s, "T"), "Settings");
    // ASSERT, because the next lines index both entries. They also fix the order: the list's own
    // path is reported before the label of a target in it.
    ASSERT_EQ(errors.size(), 2u) << "each broken binding once";
    EXPECT_NE(errors[0].find("\"Nowhere\""), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("\"Gone\""), std::string::npos) << errors[1];
}

TEST_F(TextTargetTest, MalformedComponentsFailTheLoadWithTheirNodePath) {
    struct Case {
        const char* component;
        const char* complaint;
    };
    // Each case spoils one field, by leaving it out, giving it the wrong type or putting a wrong
    // element in its array, and names the field the error must mention.
    for (const Case& c : {Case{R"({"type": "LocalTarget"})", "keyCode"},
                          Case{R"({"type": "LocalTarget", "keyCode": 5})", "keyCode"},
                          Case{R"({"type": "LocalTarget", "keyCode": "a", "textTarget": 1})", "textTarget"},
                          Case{R"({"type": "FixTextWidth"})", "width"},
                          Case{R"({"type": "Translatable", "localTargets": "Title"})", "localTargets"},
                          Case{R"({"type": "DialogLanguage", "languageItems": [1]})", "languageItems"}}) {
        // The text around the component is well formed, and the tail closes the components, Bad,
        // the children, R and the document in turn, so only the component can make the load fail.
        auto tree = Parse(std::string(R"({"format": 1, "root": {"name": "R", "children": [{"name": "Bad", "components": [)") +
                          c.component + "]}]}}");
        EXPECT_FALSE(tree) << c.component;
        EXPECT_NE(lastError.find("R/Bad"), std::string::npos) << lastError;
        EXPECT_NE(lastError.find(c.complaint), std::string::npos) << lastError;
    }
}

TEST_F(TextTargetTest, PrefabRoundTripKeepsKeysPathsAndWidths) {
    // A and B have children with the same names, so an item's "Label" is right only when taken
    // relative to that item.
    const char* doc = R"({"format": 1, "root": {"name": "Dialog",
      "components": [{"type": "DialogLanguage", "languageItems": ["List/A", "List/B"], "localTargets": ["Title"]}],
      "children": [
        {"name": "Title", "components": [{"type": "Text"}, {"type": "LocalTarget", "keyCode": "title"},
                                         {"type": "FixTextWidth", "width": 420}]},
        {"name": "List", "children": [
          {"name": "A", "components": [{"type": "LanguageItem", "lbLanguage": "Label", "selectImage": "Mark"}],
           "children": [{"name": "Label", "components": [{"type": "Text"}]}, {"name": "Mark"}]},
          {"name": "B", "components": [{"type": "LanguageItem", "lbLanguage": "Label", "selectImage": "Mark"}],
           "children": [{"name": "Label", "components": [{"type": "Text"}]}, {"name": "Mark"}]}]}]}})";
    auto first = Parse(doc);
    ASSERT_TRUE(first) << lastError;
    // Once attached and used, the references are resolved; writing must give the same paths.
    sk::Node* live = scene->root().AddChild(std::move(first));
    Frame();
    // The written prefab is parsed again and compared field by field, so its JSON layout doesn't
    // matter. `again` is never attached, so its paths are still as read from the text.
    auto again = Parse(sk::WritePrefab(*live));
    ASSERT_TRUE(again) << lastError;
    auto* d = again->GetComponent<DialogLanguage>();
    EXPECT_EQ(d->languageItemPaths, (std::vector<std::string>{"List/A", "List/B"}));
    EXPECT_EQ(d->localTargets.paths, (std::vector<std::string>{"Title"}));
    EXPECT_EQ(again->Find("Title")->GetComponent<LocalTarget>()->keyCode, "title");
    EXPECT_EQ(again->Find("Title")->GetComponent<FixTextWidth>()->width, 420);
    // The second item is the telling one: its path must come back as "Label", not as
    // "List/B/Label" from the dialog's root.
    auto* item = again->Find("List/B")->GetComponent<LanguageItem>();
    EXPECT_EQ(item->lbLanguagePath, "Label");
    EXPECT_EQ(item->selectImagePath, "Mark");
}

TEST_F(TextTargetTest, CloneRelabelsItsOwnLabelsNotTheTemplates) {
    auto tree = Parse(kScreen);
    ASSERT_TRUE(tree) << lastError;
    sk::Node* original = scene->root().AddChild(std::move(tree));
    original->GetComponent<Translatable>()->RefreshLanguage();  // resolve before cloning
    // The original's references already point at its own labels. A clone that kept them would
    // relabel the original and leave its own texts in English.
    sk::Node* copy = scene->root().AddChild(original->Clone());
    Choose(LanguageCode::Spanish);
    copy->GetComponent<Translatable>()->RefreshLanguage();
    EXPECT_EQ(TextOf(copy, "Title"), "Ajustes");
    EXPECT_EQ(TextOf(copy, "Panel/Body/Rich"), "Sonido");
    // The original is not refreshed after the switch to Spanish, so English here shows that the
    // copy's refresh didn't touch it.
    EXPECT_EQ(TextOf(original, "Title"), "Settings");
    EXPECT_EQ(TextOf(original, "Panel/Body/Rich"), "Sound");
}

// Where the player uses a mouse a label takes its key's "_desktop" text when the table has
// one (the tutorial names the wheel, not two fingers); elsewhere, or without one, the key's.
TEST_F(TextTargetTest, DesktopDevicesTakeTheDesktopTextWhereTheTableHasOne) {
    tables = {{"English", R"({"map": {"zoom": "Pinch with two fingers", "zoom_desktop": "Turn the mouse wheel",
                                      "tap": "Tap"}})"}};
    // SetUp has already chosen a language with the earlier tables, so Localization is reset to
    // start afresh from the ones just set.
    Localization::Reset();
    struct Case {
        const char* kind;
        const char* key;
        const char* expected;
    };
    // On a desktop "zoom" gives the text of "zoom_desktop"; on a handheld it gives its own. "tap"
    // has no "tap_desktop" in the table, so even a desktop falls back to "Tap".
    const Case cases[] = {{"Desktop", "zoom", "Turn the mouse wheel"}, {"Handheld", "zoom", "Pinch with two fingers"},
                          {"Desktop", "tap", "Tap"}};
    for (const Case& c : cases) {
        device.deviceKind = c.kind;
        // A new node for each case, so no text left by the previous case can pass for the result.
        sk::Node* n = Label(&scene->root(), std::string("L_") + c.kind + c.key, c.key);
        n->GetComponent<LocalTarget>()->Flush();
        EXPECT_EQ(n->GetComponent<sk::Text>()->text, c.expected) << c.kind << " " << c.key;
    }
    // The lookup by key the game's code uses is unchanged.
    device.deviceKind = "Desktop";
    // Even on a desktop the plain lookup returns the key's own text: choosing the "_desktop" form
    // belongs to the label, not to GetString.
    EXPECT_EQ(Localization::GetString("zoom"), "Pinch with two fingers");
}
