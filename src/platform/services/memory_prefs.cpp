#include "platform/services/memory_prefs.h"

#include <mutex>
#include <nlohmann/json.hpp>
#include <set>

#include "platform/core/log.h"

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

void ReportStoredValue(std::string_view key, const std::string& what) {
    static std::mutex mutex;
    static std::set<std::string, std::less<>> reported;
    {
        std::lock_guard lock(mutex);
        if (!reported.emplace(key).second) return;
    }
    LogError("Preferences: \"" + std::string(key) + "\" " + what);
}

int ClampStoredInt(std::string_view key, int64_t stored) {
    if (stored >= INT32_MIN && stored <= INT32_MAX) return static_cast<int>(stored);
    const int clamped = stored < 0 ? INT32_MIN : INT32_MAX;
    ReportStoredValue(key, "holds " + std::to_string(stored) + ", outside the int range; read as " +
                               std::to_string(clamped));
    return clamped;
}

bool MemoryPrefs::Transaction(std::function<void()> writes) {
    if (writes) writes();
    return true;
}

int MemoryPrefs::GetInt(std::string_view key, int defaultValue) {
    auto it = entries_.find(key);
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

bool MemoryPrefs::HasKey(std::string_view key) { return entries_.find(key) != entries_.end(); }

bool MemoryPrefs::DeleteKey(std::string_view key) {
    auto it = entries_.find(key);
    if (it != entries_.end()) entries_.erase(it);
    return true;
}

bool MemoryPrefs::DeleteAll() {
    entries_.clear();
    return true;
}

std::vector<PrefEntry> MemoryPrefs::AllEntries() {
    std::vector<PrefEntry> out;
    out.reserve(entries_.size());
    for (const auto& [k, e] : entries_) out.push_back(e);
    return out;
}

}  // namespace sk
