#include "record_store.h"

#include <libpq-fe.h>

#include <cstdio>
#include <ctime>
#include <filesystem>

#include "pg_store.h"
#include "sqlite_store.h"

namespace sk::devserver {

namespace {

void ReplaceAll(std::string& text, const std::string& what, const std::string& with) {
    if (what.empty()) return;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
        text.replace(at, what.size(), with);
    }
}

}  // namespace

bool IsPostgresLocation(const std::string& location) {
    return location.starts_with("postgresql://") || location.starts_with("postgres://");
}

std::string MaskedLocation(const std::string& location) {
    if (!IsPostgresLocation(location)) return location;
    std::string out = location;
    const std::size_t start = out.find("://") + 3;
    const std::size_t query = out.find('?', start);
    // user:password@host: the password runs from the first ':' of the user part to the last '@'.
    const std::size_t at = out.rfind('@', query == std::string::npos ? std::string::npos : query);
    if (at != std::string::npos && at >= start) {
        const std::size_t colon = out.find(':', start);
        if (colon != std::string::npos && colon < at) out.replace(colon + 1, at - colon - 1, "***");
    }
    // ...?password=secret&...
    for (std::size_t p = out.find("password=", query == std::string::npos ? out.size() : query);
         p != std::string::npos; p = out.find("password=", p + 1)) {
        const std::size_t value = p + 9;
        const std::size_t end = out.find('&', value);
        out.replace(value, (end == std::string::npos ? out.size() : end) - value, "***");
    }
    // Whatever form the password took, its decoded text does not survive either.
    return MaskSecret(out, location);
}

std::string MaskSecret(std::string text, const std::string& location) {
    if (!IsPostgresLocation(location)) return text;
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(location.c_str(), &error);
    PQfreemem(error);
    if (!options) return text;
    for (PQconninfoOption* o = options; o->keyword; ++o) {
        if (std::string_view(o->keyword) == "password" && o->val && *o->val) ReplaceAll(text, o->val, "***");
    }
    PQconninfoFree(options);
    return text;
}

std::unique_ptr<RecordStore> OpenRecordStore(const std::string& location, const BatchSettings& batching) {
    if (IsPostgresLocation(location)) return OpenPostgresStore(location, batching);
    return OpenSqliteStore(std::filesystem::path(location), batching);
}

std::string FormatUtcMillis(std::int64_t unixMillis) {
    const std::time_t seconds = static_cast<std::time_t>(unixMillis / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(unixMillis % 1000));
    return buffer;
}

}  // namespace sk::devserver
