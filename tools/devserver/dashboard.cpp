/*
 * Connects the record store to the dashboard pages. A request's parameters become a filter, the
 * matching records are loaded in pages and turned into one JSON object of figures, and that object
 * is either rendered as HTML or sent as it is. The report takes the same path with an empty filter
 * and ends in a file instead of a reply. No figures are kept between requests, so each reply reads
 * the store again.
 */
#include "dashboard.h"

#include <httplib.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <stdexcept>

#include "dashboard_page.h"
#include "html_page.h"
#include "level_stats.h"
#include "record_store.h"

namespace sk::devserver {

namespace {

using Json = nlohmann::ordered_json;

// Records read per query while loading the whole store.
constexpr int kLoadPage = 1000;

// Nothing leaves the server: scripts, styles, fetches and images come from it alone (styles
// are inline so that a saved report is one file).
constexpr const char* kDashboardPolicy =
    "default-src 'none'; script-src 'self'; connect-src 'self'; style-src 'unsafe-inline'; img-src 'self'; "
    "form-action 'self'; base-uri 'none'; frame-ancestors 'none'";

// Pages through the store by id: the last id of one page is the starting point of the next, and an
// empty page ends the loop. This relies on After returning records in ascending id order. The
// whole result is held in memory.
[[nodiscard]] std::vector<Record> Matching(RecordStore& store, const RecordFilter& filter) {
    std::vector<Record> all;
    for (std::int64_t after = 0;;) {
        auto page = store.After(filter, after, kLoadPage);
        if (page.empty()) return all;
        after = page.back().id;
        for (auto& r : page) all.push_back(std::move(r));
    }
}

struct Query {
    RecordFilter filter;
    DashboardView view;
    std::string error;
};

// Keeps the bounds twice: parsed in the filter for the query, and as typed in the view so that the
// form and links can repeat them. Callers must look at error before using the filter.
[[nodiscard]] Query ReadQuery(const httplib::Request& req) {
    Query q;
    q.error = ReadRecordFilter(req, q.filter);
    q.filter.kind.clear();  // the figures need every kind
    q.filter.event.clear();
    q.filter.text.clear();
    q.view.version = q.filter.version;
    q.view.from = req.get_param_value("from");
    q.view.to = req.get_param_value("to");
    return q;
}

// The figures of the records that pass the filter, with the filter and the versions to pick from.
[[nodiscard]] Json Figures(RecordStore& store, const RecordFilter& filter) {
    Json figures = ComputeFigures(Matching(store, filter));
    figures["filter"] = {{"version", filter.version}, {"fromMs", filter.fromMs}, {"toMs", filter.toMs}};
    // Asked of the store, not gathered from the filtered records, so choosing one version does not
    // by itself empty the list of the others.
    figures["versions"] = store.Versions();
    return figures;
}

// The policy header allows inline styles but no inline script, so page code has to come from
// /dashboard.js.
void SendPage(httplib::Response& res, int status, std::string html) {
    res.status = status;
    res.set_header("Content-Security-Policy", kDashboardPolicy);
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Cache-Control", "no-store");
    res.set_content(std::move(html), "text/html; charset=utf-8");
}

}  // namespace

// On a malformed bound the text fields are already written but fromMs and toMs keep their old
// values, so the filter must not be used after an error.
std::string ReadRecordFilter(const httplib::Request& req, RecordFilter& filter) {
    filter.kind = req.get_param_value("kind");
    filter.event = req.get_param_value("event");
    filter.text = req.get_param_value("q");
    filter.version = req.get_param_value("version");
    const auto from = ParseTimeBound(req.get_param_value("from"), false);
    const auto to = ParseTimeBound(req.get_param_value("to"), true);
    if (!from || !to) return "from and to must be dates (YYYY-MM-DD) or times (YYYY-MM-DDTHH:MM), UTC";
    filter.fromMs = *from;
    filter.toMs = *to;
    return {};
}

// The handlers capture the store by reference, so it must outlive the server's last request.
void InstallDashboard(httplib::Server& server, RecordStore& store) {
    server.Get("/", [&store](const httplib::Request& req, httplib::Response& res) {
        const Query q = ReadQuery(req);
        if (!q.error.empty()) {
            SendPage(res, 400, RenderMessage("Bad request", q.error));
            return;
        }
        const Json figures = Figures(store, q.filter);
        // part=main returns just the <main> element, which the live-update script swaps into the
        // open page.
        SendPage(res, 200, req.get_param_value("part") == "main" ? RenderDashboardMain(figures, q.view)
                                                                 : RenderDashboard(figures, q.view));
    });
    server.Get("/api/figures", [&store](const httplib::Request& req, httplib::Response& res) {
        const Query q = ReadQuery(req);
        if (!q.error.empty()) {
            res.status = 400;
            res.set_content(Json{{"error", q.error}}.dump(), "application/json");
            return;
        }
        res.status = 200;
        // With the replace handler, invalid UTF-8 in a record becomes a replacement character; the
        // default handler would throw.
        res.set_content(Figures(store, q.filter).dump(-1, ' ', false, Json::error_handler_t::replace),
                        "application/json");
    });
    server.Get("/dashboard.js", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("X-Content-Type-Options", "nosniff");
        res.set_content(DashboardScript(), "text/javascript; charset=utf-8");
    });
}

void WriteReport(RecordStore& store, const std::filesystem::path& file) {
    DashboardView view;
    view.report = true;
    // The first 16 characters of a YYYY-MM-DDTHH:MM:SS time end at the minutes.
    view.writtenAt = FormatUtcMillis(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::system_clock::now().time_since_epoch())
                                         .count())
                         .substr(0, 16) +
                     " UTC";
    const std::string html = RenderDashboard(Figures(store, RecordFilter{}), view);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << html;
    // Closing flushes the buffer, so a write that fails late, on a full disk for instance, still
    // shows in the check below.
    out.close();
    if (!out) throw std::runtime_error("cannot write the report to " + file.string());
}

}  // namespace sk::devserver
