/*
 * Gathers facts about a desktop Linux machine once, in the constructor, from small system files
 * and the locale variables. The helpers take untidy text and fall back to an empty string or "en"
 * instead of failing. The device identifier is the one fact written back: it is read from the data
 * directory, checked for its form, and made anew when that check fails.
 */
#include "platform/services/desktop_device.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "platform/core/log.h"
#include "platform/services/atomic_file.h"

namespace sk {
namespace {

std::string Trim(std::string s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    size_t e = s.find_last_not_of(" \t\r\n");
    // Text of nothing but blanks has no first kept character, and must be caught before b is used
    // as a start position.
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// The first line of a small text file, trimmed; empty when missing or unreadable.
std::string ReadLine(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    if (!in || !std::getline(in, line)) return {};
    return Trim(line);
}

std::string Unquote(std::string v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
        std::string out;
        for (size_t i = 1; i + 1 < v.size(); ++i) {
            // A backslash gives way to the character after it, unless that is the closing quote:
            // "a\"b" becomes a"b, while a lone backslash at the end stays.
            if (v[i] == '\\' && i + 2 < v.size()) ++i;
            out += v[i];
        }
        return out;
    }
    return v;
}

}  // namespace

std::string LanguageFromLocale(std::string_view locale) {
    std::string code;
    for (char c : locale) {
        // The cast matters: isalpha is undefined for negative values, which bytes above 127 are
        // where char is signed.
        if (!std::isalpha(static_cast<unsigned char>(c))) break;
        code += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (code.size() != 2 && code.size() != 3) return "en";  // "C", "POSIX", "" and the like
    if (code == "c") return "en";
    return code;
}

std::string SystemLanguageFromEnvironment() {
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        // An empty variable counts as unset, but "C" does not: LC_ALL=C with LANG=fr_FR gives
        // "en", since the search ends at LC_ALL.
        if (v && *v) return LanguageFromLocale(v);
    }
    return "en";
}

std::string ReadOsVersion(const std::filesystem::path& osRelease) {
    std::ifstream in(osRelease);
    if (!in) return {};
    std::string line, pretty, name, version;
    while (std::getline(in, line)) {
        // Splitting at the first '=' keeps later ones in the value. If a key is repeated, its last
        // line wins.
        size_t eq = line.find('=');
        if (eq == std::string::npos || line.starts_with('#')) continue;
        std::string key = Trim(line.substr(0, eq));
        std::string value = Unquote(Trim(line.substr(eq + 1)));
        if (key == "PRETTY_NAME") pretty = value;
        else if (key == "NAME") name = value;
        else if (key == "VERSION_ID") version = value;
    }
    if (!pretty.empty()) return pretty;
    // Trim removes the joining space when either part is missing, so two empty parts give an empty
    // result.
    return Trim(name + " " + version);
}

std::string NewUuidV4() {
    // Not the game's seeded source: identifiers must differ between installations.
    std::random_device rd;
    unsigned char b[16];
    for (int i = 0; i < 16; i += 4) {
        unsigned v = rd();
        // Each draw fills four bytes, lowest first, so four draws make the 16 bytes.
        for (int k = 0; k < 4; ++k) b[i + k] = static_cast<unsigned char>(v >> (8 * k));
    }
    // The upper four bits become the version, 4: 0xab turns into 0x4b.
    b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);
    // The top two bits become the variant, binary 10: 0xff turns into 0xbf, so this digit is 8, 9,
    // a or b.
    b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        out += hex[b[i] >> 4];
        out += hex[b[i] & 15];
    }
    return out;
}

// Checks the form only: 36 characters, dashes in their four places, hex digits of either case
// elsewhere. Version and variant are not looked at.
bool IsUuid(std::string_view t) {
    if (t.size() != 36) return false;
    for (size_t i = 0; i < t.size(); ++i) {
        bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? t[i] != '-' : !std::isxdigit(static_cast<unsigned char>(t[i]))) return false;
    }
    return true;
}

std::string LoadOrCreateDeviceId(const std::filesystem::path& dataDir) {
    std::filesystem::path file = dataDir / "device_id";
    std::error_code ec;
    if (std::filesystem::exists(file, ec)) {
        std::string id = ReadLine(file);
        // Anything else in the file is replaced below, so a damaged identifier is not passed on.
        if (IsUuid(id)) return id;
        LogError("Device: " + file.string() + " does not hold a device identifier; making a new one");
    }
    std::string id = NewUuidV4();
    std::string error;
    if (!WriteFileAtomically(file, id + "\n", error))
        LogError("Device: cannot store the device identifier (" + error + "); it will change at the next start");
    return id;
}

DesktopDevice::DesktopDevice(DesktopDeviceOptions options)
    : brand_(ReadLine(options.dmiDir / "sys_vendor")),
      model_(ReadLine(options.dmiDir / "product_name")),
      osVersion_(ReadOsVersion(options.osReleasePath)),
      language_(SystemLanguageFromEnvironment()),
      appVersion_(std::move(options.appVersion)),
      deviceId_(LoadOrCreateDeviceId(options.dataDir)) {}

}  // namespace sk
