#pragma once
// The level dashboard as HTML with server-drawn SVG charts. Every value from a record or a
// request is escaped; the page loads nothing from outside the server.
#include <nlohmann/json.hpp>
#include <string>

namespace sk::devserver {

struct DashboardView {
    std::string version;   // filter values as the request gave them, for the form
    std::string from, to;  // "YYYY-MM-DD" or "YYYY-MM-DDTHH:MM", UTC
    // A saved report: no live script, no links into the server.
    bool report = false;
    std::string writtenAt;  // a report's UTC time of writing, shown in its header
};

// The whole page.
[[nodiscard]] std::string RenderDashboard(const nlohmann::ordered_json& figures, const DashboardView& view);
// Only the <main> element, which the live page swaps in when records arrive.
[[nodiscard]] std::string RenderDashboardMain(const nlohmann::ordered_json& figures, const DashboardView& view);

// The page's live-update script, served as /dashboard.js.
[[nodiscard]] const std::string& DashboardScript();

}  // namespace sk::devserver
