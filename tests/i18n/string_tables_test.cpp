// The shipped string tables (content/i18n): same keys everywhere, every key the code and the
// scenes look up, placeholders where numbers go, and the language names of the list.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "i18n/localization.h"
#include "i18n/string_keys.h"

namespace fs = std::filesystem;

namespace {

// Reads in binary so the parser gets the file's bytes unchanged. A file that can't be opened is
// not reported here: it comes back as empty text, and the caller has to notice.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Counts matches that don't overlap, since the search resumes after the end of each one: "xxxx" is
// found twice in eight x's but once in five. `part` must not be empty, or the search would never
// move forward.
size_t CountOf(const std::string& text, std::string_view part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

struct Tables : ::testing::Test {
    static std::map<std::string, Language>& All() {
        // The tables are parsed once, on the first call, and shared by the tests in this process.
        // A parse failure is therefore reported in whichever test asks first; later tests just
        // find that language absent from the map.
        static std::map<std::string, Language> all = [] {
            std::map<std::string, Language> out;
            for (int code = 0; code < kLanguageCount; ++code) {
                std::string name(LanguageName(code));
                fs::path p = fs::path(SK_SOURCE_DIR) / "content/i18n" / (name + ".json");
                std::string error;
                std::optional<Language> table = Localization::ParseLanguage(ReadFile(p), error);
                // EXPECT rather than ASSERT, because this lambda returns a value and because the
                // loop should go on and report each broken table in one run.
                EXPECT_TRUE(table && error.empty()) << p << ": " << error;
                if (table) out[name] = std::move(*table);
            }
            return out;
        }();
        return all;
    }
    static const Language& English() { return All()["English"]; }
};

// Keys on the LocalTargets of every scene and built-in prefab found under a content tree.
void CollectSceneKeys(const fs::path& root, std::set<std::string>& keys) {
    if (!fs::exists(root)) return;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        const fs::path& p = e.path();
        if (p.extension() != ".scene" && p.extension() != ".prefab") continue;
        if (p.string().find("Prefabs/Levels") != std::string::npos) continue;  // pictures carry no labels
        // Exceptions are off, so malformed JSON yields a discarded value. That is neither object
        // nor array, so the walk below pops it and ends with no keys.
        nlohmann::json doc = nlohmann::json::parse(ReadFile(p), nullptr, false);
        // An explicit stack walks the whole document, so a LocalTarget is found at whatever depth
        // it is nested. The pointers lead into `doc`, which must stay unchanged until the stack is
        // empty.
        std::vector<const nlohmann::json*> stack{&doc};
        while (!stack.empty()) {
            const nlohmann::json* j = stack.back();
            stack.pop_back();
            if (j->is_object()) {
                // `j` is const, and operator[] on a const object must not be given an absent key,
                // so contains() has to come first.
                if (j->value("type", "") == "LocalTarget" && j->contains("keyCode") && (*j)["keyCode"].is_string())
                    keys.insert((*j)["keyCode"].get<std::string>());
                for (auto& [k, v] : j->items()) stack.push_back(&v);
            } else if (j->is_array()) {
                for (auto& v : *j) stack.push_back(&v);
            }
        }
    }
}

}  // namespace

TEST_F(Tables, EveryLanguageHasATableWithExactlyTheEnglishKeys) {
    ASSERT_EQ(All().size(), static_cast<size_t>(kLanguageCount));
    std::set<std::string> english;
    for (auto& [k, v] : English().map) english.insert(k);
    for (auto& [name, table] : All()) {
        std::set<std::string> keys;
        for (auto& [k, v] : table.map) keys.insert(k);
        EXPECT_EQ(keys, english) << name;
    }
    // All() opens only files named after a language code, so a stray table would go unseen without
    // this count of the directory itself.
    size_t files = 0;
    for (const auto& e : fs::directory_iterator(fs::path(SK_SOURCE_DIR) / "content/i18n"))
        files += e.path().extension() == ".json";
    EXPECT_EQ(files, static_cast<size_t>(kLanguageCount)) << "a table named after no LanguageCode";
}

TEST_F(Tables, EveryKeyTheCodeAndTheScenesLookUpIsInEveryTable) {
    // A set, because the code and several scenes may want the same key; each is then checked once
    // per table.
    std::set<std::string> wanted(kCodeStringKeys.begin(), kCodeStringKeys.end());
    CollectSceneKeys(fs::path(SK_SOURCE_DIR) / "content", wanted);
    CollectSceneKeys(fs::path(SK_BINARY_DIR) / "content", wanted);
    for (auto& [name, table] : All())
        for (const std::string& key : wanted) EXPECT_TRUE(table.map.count(key)) << name << " lacks \"" << key << "\"";
}

TEST_F(Tables, TextsAreNonEmptyAndPlaceholdersMatchEnglish) {
    // Only English is checked for having a placeholder at all; the equal counts required below
    // carry that over to the other languages.
    for (std::string_view key : kNumberStringKeys)
        EXPECT_GE(CountOf(English().map.at(std::string(key)), Localization::kNumberPlaceholder), 1u) << key;
    for (auto& [name, table] : All()) {
        for (auto& [key, text] : table.map) {
            SCOPED_TRACE(name + " \"" + key + "\": " + text);
            EXPECT_FALSE(text.empty());
            EXPECT_EQ(text.find_first_of("\n\t"), std::string::npos);
            EXPECT_EQ(text.front() == ' ' || text.back() == ' ', false);
            EXPECT_EQ(CountOf(text, Localization::kNumberPlaceholder),
                      CountOf(English().map.at(key), Localization::kNumberPlaceholder));
            // "xxxx" is the only placeholder callers replace.
            EXPECT_EQ(text.find("{0}"), std::string::npos);
            EXPECT_EQ(text.find("%d"), std::string::npos);
            // Five x's hold one whole "xxxx", so the count above would accept them; this catches
            // the extra letter.
            EXPECT_EQ(CountOf(text, "xxxxx"), 0u);
        }
    }
}

TEST_F(Tables, LanguageIdsAreDistinct) {
    std::set<std::string> ids;
    // insert() gives false in `second` when an earlier table already used the same id.
    for (auto& [name, table] : All()) EXPECT_TRUE(ids.insert(table.map.at("Id:key")).second) << name;
}

TEST(LanguageNames, ListNamesAreEachLanguagesOwn) {
    // Indexed by language code, so the entries must stay in code order and number at least
    // kLanguageCount.
    const char* const expected[] = {"English", "中文", "日本語", "Português", "Español",
                                    "Deutsch", "Français", "한국어", "", ""};
    for (int code = 0; code < kLanguageCount; ++code)
        EXPECT_EQ(LanguageDisplayName(code), expected[code]) << LanguageName(code);
    // Valid codes run from 0 to kLanguageCount - 1; these two are the nearest ones outside on
    // either side.
    EXPECT_EQ(LanguageDisplayName(-1), "");
    EXPECT_EQ(LanguageDisplayName(kLanguageCount), "");
    EXPECT_EQ(Localization::TableAddress(static_cast<int>(LanguageCode::Korean)), "Resources/Localization/Korean.json");
    EXPECT_EQ(Localization::TableAddress(kLanguageCount), "");
}
