#include "options.h"

#include <charconv>
#include <chrono>
#include <system_error>

namespace sk::devserver {

namespace {

[[nodiscard]] bool ParseUnsigned(const std::string& text, unsigned long long max, unsigned long long& out) {
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && out <= max;
}

}  // namespace

std::string UsageText() {
    return "usage: seekling-devserver [--host ADDR] [--port N] [--db FILE|postgresql://...] [--content DIR]\n"
           "                          [--max-body BYTES] [--quiet] [--report FILE.html]\n"
           "                          [--batch-max N] [--batch-window-ms MS] [--max-connections-per-client N]\n"
           "                          [--geo-status S] [--geo-country S] [--geo-country-code S]\n"
           "                          [--geo-region S] [--geo-city S] [--geo-query S]\n"
           "  --host        address to listen on (default 127.0.0.1)\n"
           "  --port        port to listen on, 0 for any free one (default 8787)\n"
           "  --db          where received records go: an SQLite file (default seekling-devserver.sqlite3)\n"
           "                or a PostgreSQL address postgresql://USER:PASSWORD@HOST:PORT/DATABASE\n"
           "  --content     content root served under /content/ (default: the build's content)\n"
           "  --max-body    largest accepted record body in bytes (default 1048576)\n"
           "  --quiet       no log line per request\n"
           "  --report      write the dashboard of the records in --db to FILE.html as one page, then exit\n"
           "  --batch-max   most records written in one transaction (default 500)\n"
           "  --batch-window-ms  while records arrive together, wait this long for more before\n"
           "                writing (default 0: write what is waiting at once)\n"
           "  --max-connections-per-client  connections one client address may hold; more are\n"
           "                answered 503 (default 8)\n"
           "  --geo-*       values of the /geo reply; --geo-query defaults to the client's address\n";
}

ParseResult ParseArgs(const std::vector<std::string>& args) {
    ParseResult result;
    Options options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            result.help = true;
            return result;
        }
        if (arg == "--quiet") {
            options.quiet = true;
            continue;
        }
        if (arg.rfind("--", 0) != 0) {
            result.error = "unexpected argument \"" + arg + "\"";
            return result;
        }
        // "--host --port 1" must not listen on "--port": no value starts with "--".
        if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) {
            result.error = arg + " needs a value";
            return result;
        }
        const std::string& value = args[++i];
        unsigned long long number = 0;
        if (arg == "--host") {
            if (value.empty()) {
                result.error = "--host needs a non-empty address";
                return result;
            }
            options.host = value;
        } else if (arg == "--port") {
            if (!ParseUnsigned(value, 65535, number)) {
                result.error = "--port must be a number from 0 to 65535, not \"" + value + "\"";
                return result;
            }
            options.port = static_cast<int>(number);
        } else if (arg == "--db") {
            if (value.empty()) {
                result.error = "--db needs a file name or a postgresql:// address";
                return result;
            }
            options.db = value;
        } else if (arg == "--batch-max") {
            if (!ParseUnsigned(value, 5000, number) || number == 0) {
                result.error = "--batch-max must be a number from 1 to 5000, not \"" + value + "\"";
                return result;
            }
            options.batching.maxRecords = static_cast<int>(number);
        } else if (arg == "--batch-window-ms") {
            if (!ParseUnsigned(value, 1000, number)) {
                result.error = "--batch-window-ms must be a number from 0 to 1000, not \"" + value + "\"";
                return result;
            }
            options.batching.window = std::chrono::milliseconds(number);
        } else if (arg == "--max-connections-per-client") {
            if (!ParseUnsigned(value, 64, number) || number == 0) {
                result.error = "--max-connections-per-client must be a number from 1 to 64, not \"" + value + "\"";
                return result;
            }
            options.maxConnectionsPerClient = static_cast<int>(number);
        } else if (arg == "--content") {
            if (value.empty()) {
                result.error = "--content needs a directory";
                return result;
            }
            options.contentDir = value;
        } else if (arg == "--max-body") {
            // 1 GiB ceiling: bodies are held in memory whole.
            if (!ParseUnsigned(value, 1ULL << 30, number) || number == 0) {
                result.error = "--max-body must be a number of bytes from 1 to 1073741824, not \"" + value + "\"";
                return result;
            }
            options.maxBodyBytes = static_cast<std::size_t>(number);
        } else if (arg == "--report") {
            if (value.empty()) {
                result.error = "--report needs a file name";
                return result;
            }
            options.reportFile = value;
        } else if (arg == "--geo-status") {
            options.geo.status = value;
        } else if (arg == "--geo-country") {
            options.geo.country = value;
        } else if (arg == "--geo-country-code") {
            options.geo.countryCode = value;
        } else if (arg == "--geo-region") {
            options.geo.regionName = value;
        } else if (arg == "--geo-city") {
            options.geo.city = value;
        } else if (arg == "--geo-query") {
            options.geo.query = value;
        } else {
            result.error = "unknown option \"" + arg + "\"";
            return result;
        }
    }
    result.options = std::move(options);
    return result;
}

std::filesystem::path DefaultContentDir() {
    std::error_code ec;
    const std::filesystem::path built = SK_DEVSERVER_DEFAULT_CONTENT;
    if (std::filesystem::is_directory(built, ec)) return built;
    // An installed or copied build: <build>/tools/devserver/seekling-devserver next to <build>/content.
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const auto beside = exe.parent_path().parent_path().parent_path() / "content";
        if (std::filesystem::is_directory(beside, ec)) return beside;
    }
    return {};
}

}  // namespace sk::devserver
