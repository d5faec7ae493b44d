#include "dashboard.h"

#include <httplib.h>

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

[[nodiscard]] std::vector<Record> AllRecords(RecordStore& store) {
    std::vector<Record> all;
    for (std::int64_t after = 0;;) {
        auto page = store.After(RecordFilter{}, after, kLoadPage);
        if (page.empty()) return all;
        after = page.back().id;
        for (auto& r : page) all.push_back(std::move(r));
    }
}

// "YYYY-MM-DD" (the whole day; `endOfDay` gives the next midnight) or "YYYY-MM-DDTHH:MM[:SS]",
// UTC, as Unix ms; nullopt when malformed.
[[nodiscard]] std::optional<std::int64_t> ParseBound(std::string text, bool endOfDay) {
    if (text.empty()) return 0;
    bool dayOnly = text.size() == 10;
    if (dayOnly) text += " 0:0:0";
    else if (text.size() >= 16 && text[10] == 'T') {
        text[10] = ' ';
        if (text.size() == 16) text += ":00";
    } else {
        return std::nullopt;
    }
    const std::int64_t seconds = ParseRecordTime(text);
    if (seconds < 0) return std::nullopt;
    return (seconds + (dayOnly && endOfDay ? 86400 : 0)) * 1000;
}

struct Query {
    StatsFilter filter;
    DashboardView view;
    std::string error;
};

[[nodiscard]] Query ReadQuery(const httplib::Request& req) {
    Query q;
    q.view.version = q.filter.version = req.get_param_value("version");
    q.view.from = req.get_param_value("from");
    q.view.to = req.get_param_value("to");
    const auto from = ParseBound(q.view.from, false);
    const auto to = ParseBound(q.view.to, true);
    if (!from || !to) {
        q.error = "from and to must be dates (YYYY-MM-DD) or times (YYYY-MM-DDTHH:MM), UTC";
    } else {
        q.filter.fromMs = *from;
        q.filter.toMs = *to;
    }
    return q;
}

void SendPage(httplib::Response& res, int status, std::string html) {
    res.status = status;
    res.set_header("Content-Security-Policy", kDashboardPolicy);
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Cache-Control", "no-store");
    res.set_content(std::move(html), "text/html; charset=utf-8");
}

}  // namespace

void InstallDashboard(httplib::Server& server, RecordStore& store) {
    server.Get("/", [&store](const httplib::Request& req, httplib::Response& res) {
        const Query q = ReadQuery(req);
        if (!q.error.empty()) {
            SendPage(res, 400, RenderMessage("Bad request", q.error));
            return;
        }
        const Json figures = ComputeFigures(AllRecords(store), q.filter);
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
        res.set_content(ComputeFigures(AllRecords(store), q.filter).dump(-1, ' ', false, Json::error_handler_t::replace),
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
    const std::string html = RenderDashboard(ComputeFigures(AllRecords(store), StatsFilter{}), view);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << html;
    out.close();
    if (!out) throw std::runtime_error("cannot write the report to " + file.string());
}

}  // namespace sk::devserver
