/*
 * Keeps typed preferences in a sorted map and turns any preference store into JSON text. Each
 * entry carries its type, which the setters record and the getters check, so a value is returned
 * only to a reader of the same type. Nothing here reaches a disk, and the writing methods always
 * report success.
 */
#include "platform/services/memory_prefs.h"

#include <nlohmann/json.hpp>

namespace sk {

const char* PrefTypeName(PrefType type) {
    switch (type) {
        case PrefType::Int: return "int";
        case PrefType::Float: return "float";
        case PrefType::String: return "string";
    }
    return "unknown";
}

std::string PrefsToJson(IPrefs& prefs) {
    // The ordered variant keeps insertion order, so the text follows the order in which AllEntries
    // lists the keys.
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    for (const PrefEntry& e : prefs.AllEntries()) {
        switch (e.type) {
            case PrefType::Int: out[e.key] = e.intValue; break;
            case PrefType::Float: out[e.key] = e.floatValue; break;
            case PrefType::String: out[e.key] = e.stringValue; break;
        }
    }
    // Invalid UTF-8 in a stored string is replaced rather than aborting the dump.
    return out.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

int MemoryPrefs::GetInt(std::string_view key, int defaultValue) {
    // The map's std::less<> compares a string_view with the stored keys directly, without building
    // a string for each lookup.
    auto it = entries_.find(key);
    // A type mismatch counts as missing: after SetFloat("x", 2), GetInt("x", 7) returns 7, with no
    // conversion.
    return it != entries_.end() && it->second.type == PrefType::Int ? it->second.intValue : defaultValue;
}

float MemoryPrefs::GetFloat(std::string_view key, float defaultValue) {
    auto it = entries_.find(key);
    return it != entries_.end() && it->second.type == PrefType::Float ? it->second.floatValue : defaultValue;
}

std::string MemoryPrefs::GetString(std::string_view key, std::string_view defaultValue) {
    auto it = entries_.find(key);
    return it != entries_.end() && it->second.type == PrefType::String ? it->second.stringValue
                                                                        : std::string(defaultValue);
}

bool MemoryPrefs::SetInt(std::string_view key, int value) {
    PrefEntry e{std::string(key), PrefType::Int, value, 0.0f, {}};
    // Replaces the whole entry, type included, so a key never holds an old value of another type
    // beside the new one.
    entries_.insert_or_assign(std::string(key), std::move(e));
    return true;
}

bool MemoryPrefs::SetFloat(std::string_view key, float value) {
    PrefEntry e{std::string(key), PrefType::Float, 0, value, {}};
    entries_.insert_or_assign(std::string(key), std::move(e));
    return true;
}

bool MemoryPrefs::SetString(std::string_view key, std::string_view value) {
    PrefEntry e{std::string(key), PrefType::String, 0, 0.0f, std::string(value)};
    entries_.insert_or_assign(std::string(key), std::move(e));
    return true;
}

bool MemoryPrefs::Transaction(const std::function<void()>& writes) {
    // The writes take effect one by one; if the function throws, those already made stay.
    writes();
    return true;
}

bool MemoryPrefs::HasKey(std::string_view key) { return entries_.find(key) != entries_.end(); }

bool MemoryPrefs::DeleteKey(std::string_view key) {
    auto it = entries_.find(key);
    if (it != entries_.end()) entries_.erase(it);
    // Deleting a key that is not there is a success too.
    return true;
}

bool MemoryPrefs::DeleteAll() {
    entries_.clear();
    return true;
}

std::vector<PrefEntry> MemoryPrefs::AllEntries() {
    std::vector<PrefEntry> out;
    out.reserve(entries_.size());
    // Copies in key order, so later changes to the store do not alter the returned list.
    for (const auto& [k, e] : entries_) out.push_back(e);
    return out;
}

}  // namespace sk
