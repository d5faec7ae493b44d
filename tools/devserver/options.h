#pragma once
// Command line of seekling-devserver.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "record_store.h"

namespace sk::devserver {

// What the geolocation endpoint answers. `query` empty means "the client's address".
struct GeoReply {
    std::string status = "success";
    std::string country = "Germany";
    std::string countryCode = "DE";
    std::string regionName = "Berlin";
    std::string city = "Berlin";
    std::string query;
};

struct Options {
    std::string host = "127.0.0.1";
    int port = 8787;  // 0 picks a free port
    // An SQLite file, or a PostgreSQL address (postgresql://user:password@host:port/db).
    std::string db = "seekling-devserver.sqlite3";
    BatchSettings batching;
    // Connections one client address may hold at once; more are answered 503 and closed.
    int maxConnectionsPerClient = 8;
    std::filesystem::path contentDir;  // empty: not chosen yet, see DefaultContentDir
    std::size_t maxBodyBytes = 1024 * 1024;
    GeoReply geo;
    bool quiet = false;  // no per-request log lines
    std::filesystem::path reportFile;  // --report: write the dashboard there and exit
};

struct ParseResult {
    std::optional<Options> options;  // empty when `error` is set or help was asked for
    std::string error;
    bool help = false;
};

// `args` excludes the program name.
[[nodiscard]] ParseResult ParseArgs(const std::vector<std::string>& args);
[[nodiscard]] std::string UsageText();

// The build's generated content tree when it exists, else an empty path.
[[nodiscard]] std::filesystem::path DefaultContentDir();

}  // namespace sk::devserver
