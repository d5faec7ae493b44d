// Lookup, lazy reload and table reading of Localization.
#include <filesystem>
#include <fstream>

#include "i18n/local_target.h"
#include "i18n_fixture.h"

namespace {

// "only_en" exists in English alone, so a silent fallback to English would show up as text where
// an empty string is expected.
const char* const kEnglish = R"({"map": {"greet": "Hello", "only_en": "English only", "level": "Level xxxx"}})";
const char* const kGerman = R"({"map": {"greet": "Hallo", "level": "Level xxxx"}})";
const char* const kFrench = R"({"map": {"greet": "Bonjour"}})";

struct LookupTest : I18nWorld {
    void SetUp() override {
        I18nWorld::SetUp();
        // The loader set in the base SetUp reads `tables` at each call, so a test may change them
        // later and the next load sees the change.
        tables = {{"English", kEnglish}, {"German", kGerman}, {"French", kFrench}};
    }
};

}  // namespace

TEST_F(LookupTest, KeyMissingFromChosenTableIsEmptyEvenWhenEnglishHasIt) {
    Choose(LanguageCode::German);
    EXPECT_EQ(Localization::GetString("greet"), "Hallo");
    EXPECT_EQ(Localization::GetString("only_en"), "");
    // The English table is held beside the chosen one and can be asked directly while German is
    // selected.
    EXPECT_EQ(Localization::GetStringEn("only_en"), "English only");
    EXPECT_EQ(Localization::GetString("no_such_key"), "");
    EXPECT_EQ(Localization::GetString("Greet"), "") << "keys are case-sensitive";
    // A missing key is an ordinary result, not an error, so nothing is logged.
    EXPECT_TRUE(errors.empty());
}

// As long as nothing is stored, each lookup asks the device again, so "de" and then "fr" switch
// tables without any call to Choose. A stored choice ends that.
TEST_F(LookupTest, DefaultLanguageFollowsTheDeviceUntilOneIsChosen) {
    device.language = "de";
    EXPECT_EQ(Localization::GetString("greet"), "Hallo");
    device.language = "fr";
    EXPECT_EQ(Localization::GetString("greet"), "Bonjour");
    Choose(LanguageCode::English);
    device.language = "de";
    EXPECT_EQ(Localization::GetString("greet"), "Hello");
}

TEST_F(LookupTest, ANewChoiceTakesEffectAtTheNextLookupAndRereadsTheTables) {
    Choose(LanguageCode::German);
    EXPECT_EQ(Localization::GetString("greet"), "Hallo");
    // Unchanged choice: the table held is used, an edited resource is not read again.
    tables["German"] = R"({"map": {"greet": "Servus"}})";
    // Both tables are edited while German stays chosen; the old texts asserted next show that a
    // lookup alone does not trigger a load.
    tables["English"] = R"({"map": {"greet": "Hi"}})";
    EXPECT_EQ(Localization::GetString("greet"), "Hallo");
    EXPECT_EQ(Localization::GetStringEn("greet"), "Hello");

    // Choose only stores the code. The next lookup notices the difference and loads, here even
    // though that lookup asks for English.
    Choose(LanguageCode::French);
    EXPECT_EQ(Localization::GetStringEn("greet"), "Hi") << "English is read again with every load";
    EXPECT_EQ(Localization::GetString("greet"), "Bonjour");
    EXPECT_EQ(Localization::loadLanguage(), static_cast<int>(LanguageCode::French));
    Choose(LanguageCode::German);
    // The text edited earlier appears now, so returning to a language reads its table anew instead
    // of reusing the one held before.
    EXPECT_EQ(Localization::GetString("greet"), "Servus");
}

TEST_F(LookupTest, NumberPlaceholderIsReplacedEverywhere) {
    Choose(LanguageCode::German);
    EXPECT_EQ(Localization::GetString("level", 12), "Level 12");
    struct Case {
        const char* text;
        long long number;
        const char* expected;
    };
    // The placeholder is four x's. Eight of them are two placeholders side by side and give "77",
    // three are too few and stay as they are, and a negative number keeps its sign.
    for (const Case& c : {Case{"xxxx/xxxx", 3, "3/3"}, Case{"no number", 5, "no number"},
                          Case{"xxxxxxxx", 7, "77"}, Case{"xxx", 1, "xxx"}, Case{"", 1, ""},
                          Case{"Stufe xxxx!", -2, "Stufe -2!"}})
        EXPECT_EQ(Localization::ReplaceNumber(c.text, c.number), c.expected) << c.text;
}

// A table that cannot be used leaves the one held before in place and says why, once.
TEST_F(LookupTest, UnusableTableKeepsThePreviousOneWithOneErrorLine) {
    struct Case {
        const char* name;
        std::optional<std::string> korean;
        const char* complaint;
    };
    const Case cases[] = {
        {"missing", std::nullopt, "Korean.json: not found"},
        {"not JSON", std::string(R"({"map": {"greet": )"), "not valid JSON"},
        {"not an object", std::string("[1, 2]"), "must be a JSON object"},
        {"no map", std::string(R"({"greet": "x"})"), "object member \"map\""},
        {"map not an object", std::string(R"({"map": ["greet"]})"), "object member \"map\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no table held. Reset leaves the loader in place, since the German
        // lookup below still reads from `tables`.
        Localization::Reset();
        errors.clear();
        if (c.korean) tables["Korean"] = *c.korean;
        else tables.erase("Korean");
        Choose(LanguageCode::German);
        ASSERT_EQ(Localization::GetString("greet"), "Hallo");
        Choose(LanguageCode::Korean);
        EXPECT_EQ(Localization::GetString("greet"), "Hallo");
        // Asked twice on purpose: a second attempt to load would add a second error line.
        EXPECT_EQ(Localization::GetString("greet"), "Hallo");
        ASSERT_EQ(errors.size(), 1u) << "a failed table is not read again at every lookup";
        EXPECT_NE(errors[0].find(c.complaint), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find("Resources/Localization/Korean.json"), std::string::npos) << errors[0];
    }
}

TEST_F(LookupTest, EntriesThatAreNotTextAreLeftOutAndNamed) {
    // A number and an array stand beside a proper text. The text stays usable, and one error line
    // names both keys that were left out.
    tables["German"] = R"({"map": {"greet": "Hallo", "count": 3, "list": ["a"]}})";
    Choose(LanguageCode::German);
    EXPECT_EQ(Localization::GetString("greet"), "Hallo");
    EXPECT_EQ(Localization::GetString("count"), "");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("\"count\""), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("\"list\""), std::string::npos) << errors[0];
}

TEST_F(LookupTest, NothingLoadableGivesEmptyTextAndAStoredCodeWithoutTableChangesNothing) {
    tables.clear();
    // Nothing has been loaded yet, so there is no earlier table to keep and both lookups give an
    // empty string.
    Choose(LanguageCode::Japanese);
    EXPECT_EQ(Localization::GetString("greet"), "");
    EXPECT_EQ(Localization::GetStringEn("greet"), "");

    tables = {{"English", kEnglish}};
    Localization::Reset();
    Choose(LanguageCode::English);
    ASSERT_EQ(Localization::GetString("greet"), "Hello");
    // Drops what was logged so far, so the count below covers only the unknown code.
    errors.clear();
    // Set as a raw number because Choose takes a LanguageCode and 12 has no table. The error names
    // the number, there being no file name to give.
    DataManager::SetSelectedLanguage(12);
    EXPECT_EQ(Localization::GetString("greet"), "Hello");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("language 12"), std::string::npos) << errors[0];
}

TEST_F(LookupTest, DefaultLoaderReadsUnderTheContentRoot) {
    namespace fs = std::filesystem;
    fs::path root = fs::path(SK_BINARY_DIR) / "i18n_content_root_test";
    // Clears what an earlier, interrupted run may have left behind, since an extra table would
    // change the result.
    fs::remove_all(root);
    fs::create_directories(root / "Resources/Localization");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the lookup reads it.
    std::ofstream(root / "Resources/Localization/English.json") << kEnglish;
    // An empty loader brings back the default one, which reads files, in place of the in-memory
    // loader from SetUp.
    Localization::SetLoader({});
    Localization::SetContentRoot(root);
    Choose(LanguageCode::English);
    EXPECT_EQ(Localization::GetString("greet"), "Hello");
    Choose(LanguageCode::Spanish);
    EXPECT_EQ(Localization::GetString("greet"), "Hello") << "no Spanish file: the table held stays";
    EXPECT_EQ(errors.size(), 1u);
    // The content root is static and TearDown does not restore it, so it is reset here to keep it
    // from reaching later tests.
    Localization::SetContentRoot({});
    fs::remove_all(root);
}

// Translate reaches labels on active objects only; the others take the language when they
// start, and a label flushed once keeps its text until it is flushed again.
TEST_F(LookupTest, TranslateSkipsInactiveLabelsWhichFlushWhenTheyStart) {
    Choose(LanguageCode::English);
    sk::Node* dialog = scene->root().CreateChild("Dialog");
    sk::Node* shown = Label(dialog, "Title", "greet");
    sk::Node* panel = dialog->CreateChild("Panel");
    panel->SetActive(false);
    sk::Node* hidden = Label(panel, "Body", "greet");
    // Two ways of being inactive are covered: `hidden` is active itself under an inactive panel,
    // while this one is switched off directly.
    sk::Node* hiddenSelf = Label(dialog, "Note", "greet");
    hiddenSelf->SetActive(false);
    Frame();
    auto text = [](sk::Node* n) { return n->GetComponent<sk::Text>()->text; };
    EXPECT_EQ(text(shown), "Hello") << "flushed at its start";
    EXPECT_EQ(text(hidden), "authored");

    Choose(LanguageCode::German);
    EXPECT_EQ(text(shown), "Hello") << "no label changes without a flush";
    Localization::Translate(dialog);
    EXPECT_EQ(text(shown), "Hallo");
    EXPECT_EQ(text(hidden), "authored");
    EXPECT_EQ(text(hiddenSelf), "authored");

    Choose(LanguageCode::French);
    panel->SetActive(true);
    hiddenSelf->SetActive(true);
    // This frame starts the two labels, which go straight from the authored text to French and
    // never show German. `shown` started long ago and keeps its German text.
    Frame();
    EXPECT_EQ(text(hidden), "Bonjour");
    EXPECT_EQ(text(hiddenSelf), "Bonjour");
    EXPECT_EQ(text(shown), "Hallo");

    Localization::Translate(nullptr);
    dialog->SetActive(false);
    Localization::Translate(dialog);
    // French is chosen by now, so a flush would have turned this into "Bonjour".
    EXPECT_EQ(text(shown), "Hallo") << "an inactive root translates nothing";
}
