/*
 * Runs a local HTTP server that takes posted records into a RecordStore and shows them as HTML
 * pages and as JSON, and that also serves content files and a fixed geo reply. Constructing a
 * DevServer opens the store, installs the routes and binds the port; Run then serves until Stop is
 * called. Each request first passes the Host check, then goes to one handler on a worker thread,
 * and is logged at the end. The handlers share the store, the content root and the options, while
 * a mutex guards the log sink.
 */
#include "dev_server.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <thread>

#include "client_bound_server.h"
#include "content_root.h"
#include "dashboard.h"
#include "html_page.h"
#include "record_kind.h"
#include "platform/core/json_limits.h"
#include "record_store.h"
#include "request_guard.h"

namespace sk::devserver {

namespace {

using Json = nlohmann::ordered_json;

// A limit above the maximum is refused with 400, not lowered to it, because IntParam checks the
// range and never clamps.
constexpr int kApiDefaultLimit = 100;
constexpr int kApiMaxLimit = 1000;
constexpr int kPageDefaultLimit = 50;
constexpr int kPageMaxLimit = 500;
// Seconds an idle keep-alive connection may hold up a stop.
constexpr time_t kKeepAliveSeconds = 1;
// A client that sends or reads nothing for this long loses its connection.
constexpr time_t kReadTimeoutSeconds = 5;
constexpr time_t kWriteTimeoutSeconds = 5;
// Workers, each serving one connection at a time: well past what the game opens, so that
// clients that drip their headers (or never finish them) cannot take them all.
constexpr size_t kWorkers = 64;
// Connections the kernel holds for the workers to accept (httplib's own is 5).
constexpr int kListenBacklog = 1024;
// A listing stops adding records once their bodies pass this many bytes in all.
constexpr std::int64_t kListingBodyBudget = 4 << 20;

// Wall-clock time, which can step backwards when the system clock is set. Paging therefore goes by
// record id and not by this value.
[[nodiscard]] std::int64_t NowMillis() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Bodies are stored as received and may hold invalid UTF-8. With the default handler dump() would
// throw on it; `replace` puts U+FFFD in its place, so such a record can still be listed.
[[nodiscard]] std::string Dump(const Json& json) { return json.dump(-1, ' ', false, Json::error_handler_t::replace); }

void SendJson(httplib::Response& res, int status, const Json& json) {
    res.status = status;
    res.set_content(Dump(json), "application/json");
}

void SendError(httplib::Response& res, int status, std::string_view message) {
    SendJson(res, status, Json{{"error", message}});
}

void SendHtml(httplib::Response& res, int status, std::string html) {
    res.status = status;
    // The pages need no script and load nothing; this keeps a missed escape harmless.
    res.set_header("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'");
    res.set_content(std::move(html), "text/html; charset=utf-8");
}

// An optional integer query parameter within [min, max]; `error` is set when present but invalid.
[[nodiscard]] std::int64_t IntParam(const httplib::Request& req, const char* name, std::int64_t fallback,
                                    std::int64_t min, std::int64_t max, std::string& error) {
    // An absent parameter is no error, but a present and empty one ("limit=") is.
    if (!req.has_param(name)) return fallback;
    const std::string text = req.get_param_value(name);
    std::int64_t value = 0;
    // from_chars stops at the first character that is not part of the number, so `ptr != end`
    // catches "12x", and a value too big for 64 bits comes back in `ec`. It skips no spaces and
    // takes no leading plus sign.
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end || value < min || value > max) {
        // Overwrites an earlier message, so when several parameters are bad the caller reports the
        // one read last.
        error = std::string(name) + " must be a whole number from " + std::to_string(min) + " to " +
                std::to_string(max);
        return fallback;
    }
    return value;
}

// Touches `error` only when the filter is bad, so a message left by an earlier IntParam call
// survives a good filter.
[[nodiscard]] RecordFilter FilterParams(const httplib::Request& req, std::string& error) {
    RecordFilter filter;
    const std::string bad = ReadRecordFilter(req, filter);
    if (!bad.empty()) error = bad;
    return filter;
}

// The record's own event name, so the game log's stream can be told apart by type.
[[nodiscard]] std::string EventOf(const std::string& kind, const Json& body) {
    const Json* value = nullptr;
    // Each contains() must come before its operator[]: on a const object, looking up a missing key
    // is undefined behaviour and not an exception.
    if (kind == "log" && body.is_object() && body.contains("MyGameEvent") && body["MyGameEvent"].is_object() &&
        body["MyGameEvent"].contains("MyEventType")) {
        value = &body["MyGameEvent"]["MyEventType"];
    } else if (kind == "menu" && body.is_object() && body.contains("menuName")) {
        value = &body["menuName"];
    }
    // An event name that is missing or is not a string gives an empty event; the record is stored
    // all the same.
    return value && value->is_string() ? value->get<std::string>() : std::string();
}

// Builds the JSON form used both by the listing and by the single-record address. The two differ
// only when the store handed over less of the body than `bodyBytes` says.
[[nodiscard]] Json RecordJson(const Record& r) {
    Json json;
    json["id"] = r.id;
    json["receivedAt"] = r.receivedAt;
    json["receivedMs"] = r.receivedMs;
    json["path"] = r.path;
    json["kind"] = r.kind;
    json["event"] = r.event;
    json["remote"] = r.remote;
    json["contentType"] = r.contentType;
    json["isJson"] = r.isJson;
    json["body"] = r.body;
    json["bodyBytes"] = r.bodyBytes;
    // Listings hold the first part of a long body; the record's own address has it whole.
    const bool cut = static_cast<std::int64_t>(r.body.size()) < r.bodyBytes;
    // With 1,000 bytes held of a 5,000-byte body, the reply says it is cut and points to the
    // address that has the rest.
    if (cut) {
        json["bodyTruncated"] = true;
        json["href"] = "/api/records/" + std::to_string(r.id);
    }
    // A record stored before bodies were depth-checked is shown as text only.
    Json parsed;
    std::string why;
    // A cut body is not parsed, since its text ends part-way. Null here can also mean that the
    // body itself was the JSON value null; `isJson` and `bodyTruncated` tell the cases apart.
    json["json"] = r.isJson && !cut && ParseJsonLimited(r.body, parsed, why) ? std::move(parsed) : Json(nullptr);
    return json;
}

// Holds the whole file in memory. An empty file gives an empty string, while nullopt means it
// could not be opened or read.
[[nodiscard]] std::optional<std::string> ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return data;
}

}  // namespace

// Everything behind DevServer's public face: settings, store, content root, the HTTP server and
// the state shared between its threads. The route lambdas capture `this`, so an Impl must stay at
// one address once Install has run.
struct DevServer::Impl {
    explicit Impl(Options opts)
        : options(std::move(opts)), store(OpenRecordStore(options.db, options.batching)), content(options.contentDir) {}

    void Install();
    void PostRecord(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& read);
    void Geo(const httplib::Request& req, httplib::Response& res) const;
    void Content(const httplib::Request& req, httplib::Response& res) const;
    void Index(const httplib::Request& req, httplib::Response& res);
    void RecordPage(const httplib::Request& req, httplib::Response& res);
    void ApiRecords(const httplib::Request& req, httplib::Response& res);
    void ApiRecord(const httplib::Request& req, httplib::Response& res);
    void ApiHealth(httplib::Response& res);
    void LogRequest(const httplib::Request& req, const httplib::Response& res);
    void LogLine(std::string_view line);
    void LogError(std::string_view line);

    // Must stay the first member. Members are built in the order declared, and `store`, `content`
    // and `server` all read their settings from here, after `opts` has been moved away.
    Options options;
    std::unique_ptr<RecordStore> store;
    ContentRoot content;
    ClientBoundServer server{options.maxConnectionsPerClient};
    // Zero until the constructor has bound a port.
    int port = 0;

    // Guards `logSink` and keeps lines from different workers from mixing. The sink runs with this
    // lock held, so it must not log through this server or call SetRequestLog.
    std::mutex logMutex;
    RequestLogSink logSink;

    // Never cleared: once Stop has been called, a later Run returns without listening.
    std::atomic<bool> stopRequested{false};
    // True from the start of Run to its end, which is longer than httplib's own is_running().
    std::atomic<bool> running{false};
};

void DevServer::Impl::Install() {
    // httplib takes ownership of the pool and deletes it when its listening loop ends, hence the
    // bare `new`.
    server.new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
    server.set_payload_max_length(options.maxBodyBytes);
    server.set_keep_alive_timeout(kKeepAliveSeconds);
    server.set_read_timeout(kReadTimeoutSeconds);
    server.set_write_timeout(kWriteTimeoutSeconds);
    // Runs ahead of all routing, so a request with a foreign Host header reaches no handler, and
    // the handlers need no check of their own.
    server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        if (HostAllowed(req.get_header_value("Host"), options.host)) return httplib::Server::HandlerResponse::Unhandled;
        SendError(res, 421, "this server answers only to its loopback names and address");
        return httplib::Server::HandlerResponse::Handled;
    });
    // Takes whatever a handler lets escape. The detail goes to the log only; the client sees just
    // "internal error".
    server.set_exception_handler([this](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
        std::string what = "unknown error";
        try {
            if (ep) std::rethrow_exception(ep);
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
        LogError(what);
        SendError(res, 500, "internal error");
    });
    server.set_logger([this](const httplib::Request& req, const httplib::Response& res) { LogRequest(req, res); });
    server.SetRefusalLog([this](std::string_view address) {
        LogLine(FormatUtcMillis(NowMillis()) + " " + std::string(address) + " refused: more than " +
                std::to_string(options.maxConnectionsPerClient) + " connections from this address");
    });

    // Taking a ContentReader makes httplib leave the body unread, so that PostRecord can read and
    // limit it itself.
    const auto post = [this](const httplib::Request& req, httplib::Response& res,
                             const httplib::ContentReader& read) { PostRecord(req, res, read); };
    // Matches the base path and anything below it, so a post to an unrecognised event path still
    // reaches PostRecord and is stored. The log path below matches only exactly.
    server.Post(std::string(kEventBase) + "(/.*)?", post);
    server.Post(std::string(kLogPath), post);
    server.Get("/geo(/.*)?", [this](const httplib::Request& req, httplib::Response& res) { Geo(req, res); });
    server.Get("/content/(.*)", [this](const httplib::Request& req, httplib::Response& res) { Content(req, res); });
    InstallDashboard(server, *store);
    server.Get("/records", [this](const httplib::Request& req, httplib::Response& res) { Index(req, res); });
    // Eighteen digits at most keeps the id below the 64-bit maximum, which has nineteen, so
    // std::stoll in the handler cannot go out of range. A longer number matches no route.
    server.Get(R"(/record/(\d{1,18}))",
               [this](const httplib::Request& req, httplib::Response& res) { RecordPage(req, res); });
    server.Get("/api/records", [this](const httplib::Request& req, httplib::Response& res) { ApiRecords(req, res); });
    server.Get(R"(/api/records/(\d{1,18}))",
               [this](const httplib::Request& req, httplib::Response& res) { ApiRecord(req, res); });
    server.Get("/api/health", [this](const httplib::Request&, httplib::Response& res) { ApiHealth(res); });
}

void DevServer::Impl::PostRecord(const httplib::Request& req, httplib::Response& res,
                                 const httplib::ContentReader& read) {
    if (req.is_multipart_form_data()) {
        SendError(res, 415, "multipart bodies are not records; send the JSON text as the body");
        return;
    }
    // Read here rather than by httplib: it would refuse form-encoded bodies over 8 KiB, and
    // would not limit a chunked body. httplib itself skips a body whose Content-Length is
    // over the limit, setting 413, without handing us any of it.
    std::string body;
    bool tooLarge = false;
    // Called once for each piece as it arrives; returning false ends the reading. The size is
    // checked before appending, so `body` never grows past the limit, and a body of exactly the
    // limit is accepted: with a limit of 1,000 and 900 held, 100 more pass and 101 do not.
    const bool complete = read([&](const char* data, size_t size) {
        if (body.size() + size > options.maxBodyBytes) {
            tooLarge = true;
            return false;
        }
        body.append(data, size);
        return true;
    });
    // Has to come before the `complete` test: stopping the reader also makes the read incomplete,
    // and the client would be told 400 instead of 413.
    if (tooLarge || res.status == 413) {
        SendError(res, 413, "body larger than " + std::to_string(options.maxBodyBytes) + " bytes");
        return;
    }
    if (!complete) {
        SendError(res, 400, "the body could not be read");
        return;
    }
    NewRecord record;
    record.receivedMs = NowMillis();
    record.path = req.path;
    record.kind = KindOfPath(req.path);
    record.remote = req.remote_addr;
    record.contentType = req.get_header_value("Content-Type");
    Json parsed;
    std::string why;
    // On failure `why` holds the reason, and the check below knows a too-deep body by the
    // message's first word. Rewording that message in ParseJsonLimited would let such bodies into
    // the store.
    record.isJson = ParseJsonLimited(body, parsed, why);
    // Stored, such a body would be walked (and the walk would overflow) whenever it is shown.
    if (!record.isJson && why.starts_with("nesting")) {
        SendError(res, 400, "body refused: " + why);
        return;
    }
    record.body = std::move(body);
    if (record.isJson) record.event = EventOf(record.kind, parsed);

    std::int64_t id = 0;
    // Caught here rather than by the general handler so that the log says a record was lost.
    try {
        id = store->Insert(record);
    } catch (const std::runtime_error& e) {
        LogError(std::string("record not stored: ") + e.what());
        SendError(res, 500, "the record could not be stored");
        return;
    }
    // Tested only after the insert, so a record sent to a wrong path can still be looked up under
    // the id in this 404 reply.
    if (record.kind == kUnknownKind) {
        SendJson(res, 404, Json{{"error", "no record is sent to this path"}, {"id", id}});
        return;
    }
    // Malformed JSON still gets this success reply; only the added warning tells the sender.
    Json reply{{"code", 0}, {"msg", "success"}, {"id", id}};
    if (!record.isJson) reply["warning"] = "body is not valid JSON; stored as received";
    SendJson(res, 200, reply);
}

void DevServer::Impl::Geo(const httplib::Request& req, httplib::Response& res) const {
    const GeoReply& geo = options.geo;
    Json reply;
    reply["status"] = geo.status;
    // With no address configured, the caller's own is given back. The rest of the reply is the
    // same for each request, whatever follows /geo in the path.
    reply["query"] = geo.query.empty() ? req.remote_addr : geo.query;
    reply["country"] = geo.country;
    reply["regionName"] = geo.regionName;
    reply["city"] = geo.city;
    reply["countryCode"] = geo.countryCode;
    SendJson(res, 200, reply);
}

void DevServer::Impl::Content(const httplib::Request& req, httplib::Response& res) const {
    res.set_header("X-Content-Type-Options", "nosniff");
    const ContentFile found = content.Resolve(req.matches[1].str());
    if (found.status == ContentStatus::BadAddress) {
        res.status = 400;
        res.set_content("400 Bad Request: not a content address\n", "text/plain");
        return;
    }
    if (found.status == ContentStatus::Ok) {
        // The game keeps what it downloaded and asks with validators whether it is current.
        const ContentValidators validators = ValidatorsOf(found.file);
        res.set_header("Cache-Control", CacheControlOf(req.matches[1].str()));
        // Without an ETag neither validator header is sent.
        if (!validators.etag.empty()) {
            res.set_header("ETag", validators.etag);
            res.set_header("Last-Modified", validators.lastModified);
        }
        // Answered before the file is read, so a copy that is still current costs no read of the
        // content.
        if (NotModified(validators, req.get_header_value("If-None-Match"), req.get_header_value("If-Modified-Since"))) {
            res.status = 304;
            return;
        }
    }
    std::optional<std::string> data;
    if (found.status == ContentStatus::Ok) data = ReadFile(found.file);
    // Covers both an address that names no file and a file that Resolve found but that could not
    // be read afterwards.
    if (!data) {
        res.status = 404;
        res.set_content("404 Not Found\n", "text/plain");
        return;
    }
    res.status = 200;
    res.set_content(std::move(*data), found.contentType.c_str());
}

// Shows one page of records, newest first. `after` pages towards newer records and `before`
// towards older ones; when both are given, `after` wins.
void DevServer::Impl::Index(const httplib::Request& req, httplib::Response& res) {
    std::string error;
    IndexView view;
    view.filter = FilterParams(req, error);
    view.limit = static_cast<int>(IntParam(req, "limit", kPageDefaultLimit, 1, kPageMaxLimit, error));
    const std::int64_t before = IntParam(req, "before", 0, 0, INT64_MAX, error);
    const std::int64_t after = IntParam(req, "after", 0, 0, INT64_MAX, error);
    if (!error.empty()) {
        SendHtml(res, 400, RenderMessage("Bad request", error));
        return;
    }
    if (req.has_param("after")) {
        // After() lists from the lowest id up, so the result is turned round to match the page.
        // With ids 1 to 10, after=4 and limit=3, it gives 5, 6, 7 and the page shows 7, 6, 5.
        view.records = store->After(view.filter, after, view.limit);
        std::reverse(view.records.begin(), view.records.end());
    } else {
        view.records = store->Before(view.filter, before, view.limit);
    }
    // front() and back() need a non-empty list. Asking for a single record beyond each end is
    // enough to know whether there is a newer or an older page; for 7, 6, 5 that means one after 7
    // and one before 5.
    if (!view.records.empty()) {
        view.hasNewer = !store->After(view.filter, view.records.front().id, 1).empty();
        view.hasOlder = !store->Before(view.filter, view.records.back().id, 1).empty();
    }
    view.stats = store->Stats();
    SendHtml(res, 200, RenderIndex(view));
}

void DevServer::Impl::RecordPage(const httplib::Request& req, httplib::Response& res) {
    const auto record = store->Get(std::stoll(req.matches[1].str()));
    if (!record) {
        SendHtml(res, 404, RenderMessage("Not found", "There is no record " + req.matches[1].str() + "."));
        return;
    }
    SendHtml(res, 200, RenderRecord(*record));
}

// Lists records in rising id order for a client that polls, passing each reply's `next` as the
// following `after`.
void DevServer::Impl::ApiRecords(const httplib::Request& req, httplib::Response& res) {
    std::string error;
    const int limit = static_cast<int>(IntParam(req, "limit", kApiDefaultLimit, 1, kApiMaxLimit, error));
    const std::int64_t after = IntParam(req, "after", 0, 0, INT64_MAX, error);
    const RecordFilter filter = FilterParams(req, error);
    if (!error.empty()) {
        SendError(res, 400, error);
        return;
    }
    const auto records = store->After(filter, after, limit);
    Json list = Json::array();
    std::int64_t bytes = 0, next = after;
    for (const auto& r : records) {
        // The first record goes in whatever its size; otherwise one body over the budget would
        // give an empty list and leave the client asking from the same place for ever. With bodies
        // of 3 MiB and 2 MiB against 4 MiB, the first is sent and the second starts the next
        // listing.
        if (!list.empty() && bytes + static_cast<std::int64_t>(r.body.size()) > kListingBodyBudget) break;
        bytes += static_cast<std::int64_t>(r.body.size());
        list.push_back(RecordJson(r));
        // Moves only past records really sent, so those dropped by the budget are not skipped.
        // With no records, `next` stays equal to `after` and the same request can be repeated.
        next = r.id;
    }
    Json reply;
    reply["records"] = std::move(list);
    // Pass back as `after` to read on from here.
    reply["next"] = next;
    SendJson(res, 200, reply);
}

void DevServer::Impl::ApiRecord(const httplib::Request& req, httplib::Response& res) {
    const auto record = store->Get(std::stoll(req.matches[1].str()));
    // Reached for a well-formed id that the store does not have; an address that is not a number
    // never gets past the route.
    if (!record) {
        SendError(res, 404, "no such record");
        return;
    }
    SendJson(res, 200, RecordJson(*record));
}

void DevServer::Impl::ApiHealth(httplib::Response& res) {
    const StoreStats stats = store->Stats();
    Json reply;
    reply["status"] = "ok";
    reply["records"] = stats.count;
    reply["lastId"] = stats.lastId;
    reply["contentDir"] = content.Dir().string();
    SendJson(res, 200, reply);
}

void DevServer::Impl::LogRequest(const httplib::Request& req, const httplib::Response& res) {
    // The path is decoded and comes from outside: Preview keeps control characters out of the line.
    LogLine(FormatUtcMillis(NowMillis()) + " " + req.remote_addr + " " + req.method + " " + Preview(req.path, 300) +
            " " + std::to_string(res.status) + " in=" + (req.has_header("Content-Length") ? req.get_header_value("Content-Length") : "-") +
            " out=" + std::to_string(res.body.size()));
}

void DevServer::Impl::LogLine(std::string_view line) {
    std::lock_guard lock(logMutex);
    // A sink takes the place of stdout and gets each line even with --quiet. The flush makes lines
    // show at once when stdout is a pipe or a file.
    if (logSink) {
        logSink(line);
    } else if (!options.quiet) {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
}

// Errors are shown even with --quiet.
void DevServer::Impl::LogError(std::string_view line) {
    std::lock_guard lock(logMutex);
    const std::string text = "error: " + std::string(line);
    if (logSink) {
        logSink(text);
    } else {
        std::fprintf(stderr, "%s\n", text.c_str());
    }
}

// Either leaves a server bound to its port or throws, so a caller never holds one that cannot
// listen. Nothing is served until Run.
DevServer::DevServer(Options options) {
    if (options.contentDir.empty()) {
        throw std::runtime_error("no content directory: pass --content DIR");
    }
    impl = std::make_unique<Impl>(std::move(options));
    impl->Install();
    // Read from the Impl, since the parameter has just been moved from.
    const Options& o = impl->options;
    // Port 0 lets the system pick a free one, which Port() then reports. A failed pick gives a
    // negative number and a failed fixed bind leaves the 0, so the one test below catches both.
    if (o.port == 0) {
        impl->port = impl->server.bind_to_any_port(o.host);
    } else if (impl->server.bind_to_port(o.host, o.port)) {
        impl->port = o.port;
    }
    if (impl->port <= 0) {
        throw std::runtime_error("cannot listen on " + o.host + ":" + std::to_string(o.port) +
                                 " (address in use or not local?)");
    }
    // Must follow the bind, as there is no listening socket before it.
    if (!impl->server.SetListenBacklog(kListenBacklog)) {
        throw std::runtime_error("cannot set the listening socket's backlog");
    }
}

// Stop does not wait for Run to return, and Run still writes to the Impl after its loop ends. A
// thread that is in Run must be joined before this object goes.
DevServer::~DevServer() { Stop(); }

int DevServer::Port() const { return impl->port; }

const Options& DevServer::Settings() const { return impl->options; }

// Takes the log lock, so the sink can be changed while requests are being served. An empty sink
// brings back stdout and stderr.
void DevServer::SetRequestLog(RequestLogSink sink) {
    std::lock_guard lock(impl->logMutex);
    impl->logSink = std::move(sink);
}

void DevServer::Run() {
    // Set before `stopRequested` is read, while Stop writes and reads the two the other way round.
    // Whichever thread comes second sees the other's flag, so a stop that arrives during start-up
    // is not lost.
    impl->running = true;
    if (!impl->stopRequested) impl->server.listen_after_bind();
    impl->running = false;
}

// May be called more than once, and before Run; the destructor calls it again. If Run sees the
// request in time it skips listening and clears `running`, which ends the wait below.
void DevServer::Stop() {
    impl->stopRequested = true;
    // httplib ignores stop() until its loop runs, so wait for Run() to get there or give up.
    while (impl->running && !impl->server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    impl->server.stop();
}

}  // namespace sk::devserver
