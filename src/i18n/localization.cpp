/*
 * Looks up texts by key in the table of the selected language, loading tables on demand. Lookups
 * go through EnsureLoaded, which compares the stored selection with the one last loaded and calls
 * Load when they differ. Load reads the English table and the chosen one through ReadTable and
 * ParseLanguage, then tells the text system which language to draw. All of this shares one static
 * state, which Reset empties of its tables.
 */
#include "i18n/localization.h"

#include <array>
#include <fstream>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "data/data_manager.h"
#include "i18n/local_target.h"
#include "i18n/string_keys.h"
#include "platform/core/log.h"
#include "platform/scene/node.h"
#include "platform/core/json_limits.h"
#include "platform/registry/services.h"
#include "platform/scene/text_metrics.h"
#include "platform/services/device.h"

namespace {

// Indexed by language code, and also the file names of the tables, so neither the order nor the
// spelling can change on its own.
constexpr std::array<std::string_view, kLanguageCount> kNames = {
    "English", "Chinese", "Japanese", "Portuguese", "Spanish", "German", "French", "Korean", "Arabic", "Russian",
};

// Arabic and Russian have none: their list items keep the name written in the scene.
constexpr std::array<std::string_view, kLanguageCount> kDisplayNames = {
    "English", "中文", "日本語", "Português", "Español", "Deutsch", "Français", "한국어", "", "",
};

struct State {
    Language language;
    Language language_en;
    // The selection EnsureLoaded last acted on, whether or not its table could be read. A direct
    // call of Load does not change it.
    int loadLanguage = 0;
    // A load was attempted. Without it a missing table would be read again (and reported
    // again) on every lookup, which some labels make every frame.
    bool loaded = false;
    std::filesystem::path root;
    Localization::Loader loader;
};

// Built on first use, so it is ready even if called during static initialisation.
State& St() {
    static State s;
    return s;
}

std::optional<std::string> ReadFromRoot(const std::string& address) {
    std::filesystem::path p = St().root / address;
    // Binary mode keeps the bytes as stored, with no line-end conversion.
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Reads and parses one table; nullopt (after an error line) when it cannot be used.
std::optional<Language> ReadTable(int code) {
    std::string address = Localization::TableAddress(code);
    // The address is empty exactly when the code is not a known language.
    if (address.empty()) {
        sk::LogError("Localization: no string table for language " + std::to_string(code));
        return std::nullopt;
    }
    const Localization::Loader& loader = St().loader;
    // A loader replaces the content root entirely; if it finds nothing, the root is not tried.
    std::optional<std::string> text = loader ? loader(address) : ReadFromRoot(address);
    if (!text) {
        sk::LogError("Localization: " + address + ": not found");
        return std::nullopt;
    }
    std::string error;
    std::optional<Language> table = Localization::ParseLanguage(*text, error);
    // An error does not always mean failure: a table with some unusable entries comes back with
    // its good ones, and the message is still logged.
    if (!error.empty()) sk::LogError("Localization: " + address + ": " + error);
    return table;
}

void EnsureLoaded() {
    State& s = St();
    int selected = DataManager::GetSelectedLanguage();
    // A new selection is thus picked up by the next lookup without anyone calling Load. With 0
    // loaded and 3 selected, the tables are read once; after that both are 3 and the lookup goes
    // straight on.
    if (!s.loaded || selected != s.loadLanguage) {
        Localization::Load(selected);
        s.loadLanguage = selected;
        s.loaded = true;
    }
}

std::string Find(const Language& table, std::string_view key) {
    auto it = table.map.find(std::string(key));
    // A missing key gives an empty string, the same as a key whose text is empty.
    return it == table.map.end() ? std::string() : it->second;
}

}  // namespace

std::string_view LanguageName(int languageCode) {
    return IsLanguageCode(languageCode) ? kNames[static_cast<size_t>(languageCode)] : std::string_view();
}

std::string_view LanguageDisplayName(int languageCode) {
    return IsLanguageCode(languageCode) ? kDisplayNames[static_cast<size_t>(languageCode)] : std::string_view();
}

// Tables already loaded stay in use; a new root or loader counts from the next load, which Reset
// can force.
void Localization::SetContentRoot(std::filesystem::path root) { St().root = std::move(root); }

void Localization::SetLoader(Loader loader) { St().loader = std::move(loader); }

std::string Localization::TableAddress(int languageCode) {
    std::string_view name = LanguageName(languageCode);
    if (name.empty()) return {};
    return "Resources/Localization/" + std::string(name) + ".json";
}

std::string Localization::GetString(std::string_view keyCode) {
    EnsureLoaded();
    return Find(St().language, keyCode);
}

std::optional<std::string> Localization::LanguageId() {
    std::string id = GetString(kKeyLanguageId);
    // An empty text counts as no id, so the caller never receives an empty one.
    if (id.empty()) return std::nullopt;
    return id;
}

std::string Localization::GetStringEn(std::string_view keyCode) {
    EnsureLoaded();
    return Find(St().language_en, keyCode);
}

// On a desktop device a key "tip" is first looked up as "tip_desktop". Only if the table lacks
// that entry is the plain key used.
std::string Localization::GetStringForInput(std::string_view keyCode) {
    EnsureLoaded();
    const sk::IDevice* device = sk::Svc().device;
    if (device && device->DeviceKind() == "Desktop") {
        const std::string variant = std::string(keyCode) + "_desktop";
        // Tests for presence, not for text: a variant that is present but empty still wins over
        // the plain key.
        if (St().language.map.count(variant)) return Find(St().language, variant);
    }
    return Find(St().language, keyCode);
}

std::string Localization::GetString(std::string_view keyCode, long long number) {
    return ReplaceNumber(GetString(keyCode), number);
}

// Reads English on every load, because GetStringEn needs it whatever language is chosen. A table
// that cannot be read leaves the one before it in place.
void Localization::Load(int selectedLanguage) {
    State& s = St();
    std::optional<Language> english = ReadTable(static_cast<int>(LanguageCode::English));
    if (selectedLanguage == static_cast<int>(LanguageCode::English)) {
        // Copied, not moved, because the same table is moved into language_en at the end.
        if (english) s.language = *english;
        sk::SetTextLanguage(IsoCodeOf(selectedLanguage));
    } else if (std::optional<Language> chosen = ReadTable(selectedLanguage)) {
        // Table and drawing language change together here; if the chosen table fails, both keep
        // their former values.
        s.language = std::move(*chosen);
        // Labels are drawn in the faces and the direction of the table they show.
        sk::SetTextLanguage(IsoCodeOf(selectedLanguage));
    }
    if (english) s.language_en = std::move(*english);
}

void Localization::Translate(sk::Node* root) {
    if (!root) return;
    // A null root does nothing; otherwise the targets are gathered first and each then sets its
    // own labels.
    std::vector<LocalTarget*> targets;
    root->GetComponentsInChildren<LocalTarget>(targets, false);
    for (LocalTarget* t : targets) t->Flush();
}

int Localization::loadLanguage() { return St().loadLanguage; }

// Clears the tables but keeps the content root and the loader, so the next lookup loads again from
// the same source.
void Localization::Reset() {
    State& s = St();
    s.language = {};
    s.language_en = {};
    s.loadLanguage = 0;
    s.loaded = false;
    sk::SetTextLanguage("en");
}

// Returns nullopt when the document as a whole is unusable. Entries that are not strings are
// skipped and named in error, so a caller must check both the result and the message.
std::optional<Language> Localization::ParseLanguage(std::string_view text, std::string& error) {
    error.clear();
    nlohmann::json doc;
    if (std::string why; !sk::ParseJsonLimited(text, doc, why)) {
        error = "not valid JSON: " + why;
        return std::nullopt;
    }
    if (!doc.is_object()) {
        error = "a string table must be a JSON object";
        return std::nullopt;
    }
    auto map = doc.find("map");
    if (map == doc.end() || !map->is_object()) {
        error = "a string table needs an object member \"map\"";
        return std::nullopt;
    }
    Language table;
    for (auto it = map->begin(); it != map->end(); ++it) {
        if (!it->is_string()) {
            // Messages are joined with "; ", so one pass reports all the bad entries.
            error += (error.empty() ? "" : "; ") + std::string("text of \"") + it.key() + "\" is not a string";
            continue;
        }
        table.map.emplace(it.key(), it->get<std::string>());
    }
    return table;
}

// Replaces each placeholder in the text and returns it unchanged if there is none.
std::string Localization::ReplaceNumber(std::string text, long long number) {
    const std::string digits = std::to_string(number);
    // The search goes on behind the inserted digits, so they are not scanned again: with 12 put in
    // at position 5 it continues at 7.
    for (size_t at = text.find(kNumberPlaceholder); at != std::string::npos;
         at = text.find(kNumberPlaceholder, at + digits.size()))
        text.replace(at, kNumberPlaceholder.size(), digits);
    return text;
}
