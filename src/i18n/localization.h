#pragma once
// String tables per language, looked up by key. The table of the chosen language is loaded
// on first use and again whenever the stored choice (DataManager::GetSelectedLanguage) differs
// from the language loaded last, so a new choice takes effect at the very next lookup.
// Labels already on screen only change when they are flushed again (LocalTarget, Translate).
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "data/language_code.h"

namespace sk {
class Node;
}

// One string table: key -> localized text. Keys are case-sensitive.
struct Language {
    std::unordered_map<std::string, std::string> map;
};

class Localization {
public:
    Localization() = delete;

    // Reads the text of a content address ("Resources/Localization/German.json"); nullopt when
    // there is no such file.
    using Loader = std::function<std::optional<std::string>(const std::string& address)>;

    // Where the default loader reads from (the bundled content root).
    static void SetContentRoot(std::filesystem::path root);
    // Replaces the way tables are read; an empty function restores the default loader.
    static void SetLoader(Loader loader);

    // The localized text of keyCode in the chosen language; empty when the chosen table has
    // no such key (there is no fallback to English).
    [[nodiscard]] static std::string GetString(std::string_view keyCode);
    // The chosen table's name for its language (the text of "Id:key", e.g. "English");
    // nullopt when the table has none.
    [[nodiscard]] static std::optional<std::string> LanguageId();
    // The same lookup in the English table, after the same reload rule.
    [[nodiscard]] static std::string GetStringEn(std::string_view keyCode);
    // The text of a screen label: where the player uses a mouse (a desktop device) and the
    // table holds keyCode + "_desktop" (a text that names the wheel and the drag instead of
    // fingers), that text; otherwise GetString(keyCode).
    [[nodiscard]] static std::string GetStringForInput(std::string_view keyCode);
    // GetString with every "xxxx" replaced by number in decimal.
    [[nodiscard]] static std::string GetString(std::string_view keyCode, long long number);

    // Reads the table of selectedLanguage and the English table again. A table that is missing
    // or malformed leaves the one held before in place and writes one error line.
    static void Load(int selectedLanguage);

    // Flushes every LocalTarget on an active object of root's subtree (root included), in
    // hierarchy order. Labels on inactive objects flush when they start.
    static void Translate(sk::Node* root);

    // The LanguageCode of the table loaded last (0 before any load).
    [[nodiscard]] static int loadLanguage();
    // Forgets both tables, as at start-up (content reload, tests).
    static void Reset();

    // Content address of a language's table; empty for an int that names no language.
    [[nodiscard]] static std::string TableAddress(int languageCode);
    // Parses a table ({"map": {key: text, ...}}). Fails (nullopt, error set) on text that is
    // not a JSON object with an object "map"; entries whose text is not a string are left
    // out and named in `error`, the rest is kept.
    [[nodiscard]] static std::optional<Language> ParseLanguage(std::string_view text, std::string& error);

    // Every "xxxx" in text replaced by number in decimal.
    [[nodiscard]] static std::string ReplaceNumber(std::string text, long long number);
    static constexpr std::string_view kNumberPlaceholder = "xxxx";
};

// The LanguageCode name of a language ("English" ... "Russian"), which also names its table;
// empty for an int that names no language.
[[nodiscard]] std::string_view LanguageName(int languageCode);
// The name the language list shows for a language, in that language's own script; empty for
// the languages whose list item keeps the label set in the scene (Arabic, Russian) and for
// ints that name no language.
[[nodiscard]] std::string_view LanguageDisplayName(int languageCode);
