#pragma once
// Key-value preference store of int, float and string values.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace sk {

enum class PrefType { Int = 0, Float = 1, String = 2 };

[[nodiscard]] const char* PrefTypeName(PrefType type);  // "int", "float", "string"

struct PrefEntry {
    std::string key;
    PrefType type = PrefType::Int;
    int intValue = 0;          // set when type is Int
    float floatValue = 0.0f;   // set when type is Float
    std::string stringValue;   // set when type is String
};

// A key holds one value of one type; setting it with another type replaces it.
// A get of an absent key, or of a key stored with another type, returns the caller's
// default and writes nothing. A set returns once the value is durable (it survives a
// crash of the process from then on); it returns false, after logging an error line,
// when the store could not write it. The game's store (WriteBehindPrefs) instead makes
// every value durable by the end of the frame after the one that set it.
class IPrefs {
public:
    virtual ~IPrefs() = default;

    [[nodiscard]] virtual int GetInt(std::string_view key, int defaultValue = 0) = 0;
    [[nodiscard]] virtual float GetFloat(std::string_view key, float defaultValue = 0.0f) = 0;
    [[nodiscard]] virtual std::string GetString(std::string_view key, std::string_view defaultValue = {}) = 0;
    virtual bool SetInt(std::string_view key, int value) = 0;
    virtual bool SetFloat(std::string_view key, float value) = 0;
    virtual bool SetString(std::string_view key, std::string_view value) = 0;

    [[nodiscard]] virtual bool HasKey(std::string_view key) = 0;
    virtual bool DeleteKey(std::string_view key) = 0;
    virtual bool DeleteAll() = 0;
    // Every stored entry, ordered by key.
    [[nodiscard]] virtual std::vector<PrefEntry> AllEntries() = 0;

    // Runs `writes` (sets and deletes on this store) as one unit: after a crash at any
    // instant either all of them are stored or none. Calls may nest; the outermost one
    // commits. False when the unit could not be stored (the values are then kept as a
    // failed set keeps them, see the store).
    virtual bool Transaction(std::function<void()> writes) = 0;
};

// Stored ints are 64-bit; one read back beyond the int range is clamped to it, with an
// error line naming the key (a store edited by hand, or written by an overflowing count).
[[nodiscard]] int ClampStoredInt(std::string_view key, int64_t stored);
// The error line of a stored value that is not what its key holds ("\"coin\" holds text
// ..."), once per key and run: a value read every frame gives one line, not thousands.
void ReportStoredValue(std::string_view key, const std::string& what);

// Every entry as one JSON object {"key": value, ...} ordered by key (for --dump-prefs);
// floats are written so that they read back to the same float.
[[nodiscard]] std::string PrefsToJson(IPrefs& prefs);

}  // namespace sk
