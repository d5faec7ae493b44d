#pragma once
// A preference store held in memory only: for tests and as the fallback when no file
// store can be opened.
#include <map>

#include "platform/services/prefs.h"

namespace sk {

class MemoryPrefs final : public IPrefs {
public:
    [[nodiscard]] int GetInt(std::string_view key, int defaultValue = 0) override;
    [[nodiscard]] float GetFloat(std::string_view key, float defaultValue = 0.0f) override;
    [[nodiscard]] std::string GetString(std::string_view key, std::string_view defaultValue = {}) override;
    bool SetInt(std::string_view key, int value) override;
    bool SetFloat(std::string_view key, float value) override;
    bool SetString(std::string_view key, std::string_view value) override;
    // Memory cannot be torn by a crash; the writes simply run.
    [[nodiscard]] bool HasKey(std::string_view key) override;
    bool DeleteKey(std::string_view key) override;
    bool DeleteAll() override;
    [[nodiscard]] std::vector<PrefEntry> AllEntries() override;
    bool Transaction(std::function<void()> writes) override;

private:
    std::map<std::string, PrefEntry, std::less<>> entries_;
};

}  // namespace sk
