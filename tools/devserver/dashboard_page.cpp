/*
 * Renders the figures as HTML by joining strings; nothing here reads the store or changes the
 * figures. RenderDashboard builds the page frame around RenderDashboardMain, which strings
 * together one function per section, and these share small helpers for numbers, cells and SVG
 * charts. The figures arrive as const JSON, where operator[] on a missing key is undefined
 * behaviour, so the keys read here must exist even when their value is null. Null or non-numeric
 * figures print as a dash through Num and Pct, while get<double>() throws on them. Text from
 * records has to go through Esc or HtmlEscape, because the helpers that build cells and tiles
 * insert their input as it is.
 */
#include "dashboard_page.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "html_page.h"

namespace sk::devserver {

namespace {

using Json = nlohmann::ordered_json;

// Class names here are tied to the markup below: "hard" and "out" mark difficulty rows and cells,
// "bar hint" the magnifier bars. The ▲ that the difficulty heading explains is added by
// .out::after and does not appear in the cell text. The charts write their colours as literal
// attributes, so a change to the variables at the top does not reach them.
constexpr std::string_view kStyle = R"CSS(
:root{--ink:#1d2430;--mute:#6b7585;--line:#e3e7ee;--bg:#f4f6f9;--card:#fff;--blue:#3b6fd8;--green:#2f9e6b;
--red:#d2463c;--amber:#e39b22;--violet:#7a5bd0}
*{box-sizing:border-box}
body{margin:0;font:14px/1.45 "DejaVu Sans",system-ui,sans-serif;color:var(--ink);background:var(--bg)}
header{background:#1d2430;color:#fff;padding:10px 24px;display:flex;align-items:center;gap:24px;flex-wrap:wrap}
header h1{font-size:18px;margin:0;font-weight:600}
header nav a{color:#c9d4e8;text-decoration:none;margin-right:14px}
header nav a:hover{color:#fff}
form.filters{display:flex;gap:10px;align-items:center;margin-left:auto;font-size:13px}
form.filters input,form.filters select{font:inherit;padding:3px 6px;border:1px solid #4a5567;border-radius:4px;
background:#2a3342;color:#fff}
form.filters button{font:inherit;padding:3px 12px;border:0;border-radius:4px;background:var(--blue);color:#fff}
main{padding:16px 24px;display:grid;grid-template-columns:repeat(auto-fit,minmax(560px,1fr));gap:16px}
section{background:var(--card);border:1px solid var(--line);border-radius:8px;padding:14px 16px;min-width:0}
section.wide{grid-column:1/-1}
h2{font-size:15px;margin:0 0 10px;display:flex;gap:10px;align-items:baseline}
h2 small{font-weight:400;color:var(--mute);font-size:12px}
table{border-collapse:collapse;width:100%;font-size:13px}
th,td{padding:4px 8px;border-bottom:1px solid var(--line);text-align:right;white-space:nowrap}
th{color:var(--mute);font-weight:600;font-size:12px;white-space:normal;vertical-align:bottom}
th:first-child,td:first-child,td.text,th.text,td.kind{text-align:left}
td.text{white-space:normal;word-break:break-word}
tr.hard td{background:#fdf0ef}
.tag{display:inline-block;padding:0 6px;border-radius:9px;font-size:11px;font-weight:600;color:#fff;background:var(--red)}
.out{color:var(--red);font-weight:600}
.out::after{content:" \25B2"}
.note{color:var(--mute);font-size:12px;margin:8px 0 0}
.kpis{display:flex;gap:12px;flex-wrap:wrap;margin-bottom:10px}
.kpi{border:1px solid var(--line);border-radius:6px;padding:6px 12px;min-width:120px}
.kpi b{display:block;font-size:20px}
.kpi span{color:var(--mute);font-size:12px}
.bar{display:inline-block;height:8px;background:var(--blue);border-radius:2px;vertical-align:middle}
.bar.hint{background:var(--amber)}
svg{display:block;max-width:100%;height:auto}
.row{display:flex;gap:20px;flex-wrap:wrap;align-items:flex-start}.row>*{flex:1 1 480px;min-width:0}
.scroll{max-height:520px;overflow:auto;border:1px solid var(--line);border-radius:6px}
.scroll th{position:sticky;top:0;background:#fff}
svg text{font:11px "DejaVu Sans",sans-serif;fill:#445}
.status{color:#9fb0c8;font-size:12px}
.empty{color:var(--mute);font-style:italic}
)CSS";

// Null stands for a figure that does not exist and prints as a dash, which keeps it apart from a
// real 0. With two decimals, 1.5 prints as "1.50".
[[nodiscard]] std::string Num(const Json& v, int decimals = 0) {
    if (!v.is_number()) return "–";
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v.get<double>());
    return buf;
}

// Takes a fraction, not a percentage: 0.25 prints as "25%".
[[nodiscard]] std::string Pct(const Json& v) {
    if (!v.is_number()) return "–";
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.0f%%", v.get<double>() * 100.0);
    return buf;
}

// Preview with its limit of 2000 runs before the escaping, so a cut cannot fall inside an entity
// such as &amp;. Values that are neither text nor null are printed as their JSON form, escaped as
// well.
[[nodiscard]] std::string Esc(const Json& v) {
    if (v.is_string()) return HtmlEscape(Preview(v.get<std::string>(), 2000));
    if (v.is_null()) return "–";
    return HtmlEscape(v.dump());
}

// One decimal for SVG coordinates and CSS widths, which keeps the markup short.
[[nodiscard]] std::string D(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

// A row carries the names of its figures that stand out, so the name passed here must match the
// one in the list exactly; a misspelt name just reads as not standing out.
[[nodiscard]] bool IsOutlier(const Json& row, const char* figure) {
    return std::find(row["outliers"].begin(), row["outliers"].end(), figure) != row["outliers"].end();
}

// The text goes in unescaped so that callers can pass markup such as <small>; record text must be
// escaped before it gets here.
[[nodiscard]] std::string Cell(const std::string& text, bool outlier = false) {
    return outlier ? "<td class=\"out\">" + text + "</td>" : "<td>" + text + "</td>";
}

// Grouped vertical bars: one group per label, one bar per series.
struct Series {
    // The name is escaped when drawn, the colour is not, so the colour must be a literal from this
    // code. Values are matched to labels by index.
    std::string name, colour;
    std::vector<double> values;
};

// Draws a fixed 640 by 230 picture; the id, like the colours, is inserted as it is. Labels decide
// the number of groups, and notes, where given, are matched to them by index and drawn in red
// under the label.
[[nodiscard]] std::string BarChart(const std::string& id, const std::vector<std::string>& labels,
                                   const std::vector<Series>& series, const std::vector<std::string>& notes = {}) {
    // The margins leave a plot 166 units high (230 - 40 - 24): the top band holds the legend, the
    // bottom one the labels and notes.
    const double width = 640, height = 230, left = 36, bottom = 40, top = 24;
    // Starting at 1 keeps the scale above zero when the values are all 0, so the divisions by
    // maxValue below hold.
    double maxValue = 1;
    for (const auto& s : series)
        for (double v : s.values) maxValue = std::max(maxValue, v);
    const double plotH = height - bottom - top;
    // Three labels give groups of (640 - 36 - 10) / 3 = 198 units. The max with 1 avoids dividing
    // by zero when there are no labels.
    const double groupW = (width - left - 10) / std::max<std::size_t>(1, labels.size());
    // Bars fill at most 80% of the group and are never wider than 28. With 198 units and three
    // series the share would be 52.8, so 28 applies; with 20 labels the group is 29.7 and a bar
    // 7.9.
    const double barW = std::min(28.0, groupW * 0.8 / std::max<std::size_t>(1, series.size()));
    std::string out = "<svg id=\"" + id + "\" width=\"640\" viewBox=\"0 0 640 230\" role=\"img\" xmlns=\"http://www.w3.org/2000/svg\">";
    for (int t = 0; t <= 4; ++t) {
        // SVG y grows downwards, so t = 0 is the base line at 190 and t = 4 the top line at 24.
        const double y = top + plotH - plotH * t / 4.0;
        out += "<line x1=\"" + D(left) + "\" x2=\"630\" y1=\"" + D(y) + "\" y2=\"" + D(y) +
               "\" stroke=\"#e3e7ee\"/><text x=\"" + D(left - 4) + "\" y=\"" + D(y + 4) + "\" text-anchor=\"end\">" +
               Num(Json(maxValue * t / 4.0), maxValue < 8 ? 1 : 0) + "</text>";
    }
    for (std::size_t g = 0; g < labels.size(); ++g) {
        // Centres the bars in their group: three bars of 28 in a group of 198 leave 114, so the
        // first group starts at 36 + 57 = 93.
        const double x0 = left + groupW * static_cast<double>(g) + (groupW - barW * static_cast<double>(series.size())) / 2;
        for (std::size_t s = 0; s < series.size(); ++s) {
            // A series shorter than the labels is drawn as 0 instead of being read past its end.
            const double v = g < series[s].values.size() ? series[s].values[g] : 0;
            const double h = plotH * v / maxValue;
            const double x = x0 + barW * static_cast<double>(s);
            // The rectangle is 2 units narrower than its slot, which leaves a gap between
            // neighbours. Its y is the base line minus the height, because SVG rectangles grow
            // downwards.
            out += "<rect x=\"" + D(x) + "\" y=\"" + D(top + plotH - h) + "\" width=\"" + D(barW - 2) + "\" height=\"" +
                   D(h) + "\" fill=\"" + series[s].colour + "\"><title>" + HtmlEscape(series[s].name) + ": " +
                   Num(Json(v), 0) + "</title></rect>";
            // The drawn bar is barW - 2 wide, so its middle is x + barW / 2 - 1. The figure sits 3
            // units above the bar.
            out += "<text x=\"" + D(x + barW / 2 - 1) + "\" y=\"" + D(top + plotH - h - 3) +
                   "\" text-anchor=\"middle\">" + Num(Json(v), 0) + "</text>";
        }
        out += "<text x=\"" + D(left + groupW * (static_cast<double>(g) + 0.5)) + "\" y=\"" + D(height - bottom + 16) +
               "\" text-anchor=\"middle\">" + HtmlEscape(labels[g]) + "</text>";
        if (g < notes.size() && !notes[g].empty())
            out += "<text x=\"" + D(left + groupW * (static_cast<double>(g) + 0.5)) + "\" y=\"" +
                   D(height - bottom + 30) + "\" text-anchor=\"middle\" fill=\"#d2463c\">" + HtmlEscape(notes[g]) +
                   "</text>";
    }
    double lx = left;
    for (const auto& s : series) {
        out += "<rect x=\"" + D(lx) + "\" y=\"4\" width=\"10\" height=\"10\" fill=\"" + s.colour + "\"/><text x=\"" +
               D(lx + 14) + "\" y=\"13\">" + HtmlEscape(s.name) + "</text>";
        // SVG text has no layout, so the width of the legend entry is estimated at 7 units per
        // byte of the name plus 24 for the swatch and gaps: "started" advances by 73.
        lx += 24 + 7.0 * static_cast<double>(s.name.size());
    }
    out += "</svg>";
    return out;
}

// Box plot of time to win per level: whiskers min–max, box p25–p75, the median as a line.
[[nodiscard]] std::string BoxChart(const Json& difficulty) {
    // The scale follows the longest win over the levels, with 1 as the floor so that X never
    // divides by zero. A level without a win has no timeToWin object and is left out.
    double maxValue = 1;
    for (const auto& row : difficulty)
        if (row["timeToWin"].is_object()) maxValue = std::max(maxValue, row["timeToWin"]["max"].get<double>());
    const double width = 640, left = 60, right = 20, rowH = 26, top = 8;
    // Grows with the number of levels: three rows give 8 + 78 + 24 = 110, the last 24 being room
    // for the axis labels.
    const double height = top + rowH * static_cast<double>(difficulty.size()) + 24;
    const double plotW = width - left - right;
    // Maps seconds to the plot between x = 60 and x = 620; with a maximum of 200 s, 50 s lands at
    // 60 + 560 / 4 = 200.
    const auto X = [&](double v) { return left + plotW * v / maxValue; };
    std::string out = "<svg id=\"time-chart\" width=\"640\" viewBox=\"0 0 640 " + D(height) +
                      "\" role=\"img\" xmlns=\"http://www.w3.org/2000/svg\">";
    for (int t = 0; t <= 4; ++t) {
        const double x = X(maxValue * t / 4.0);
        out += "<line x1=\"" + D(x) + "\" x2=\"" + D(x) + "\" y1=\"" + D(top) + "\" y2=\"" + D(height - 20) +
               "\" stroke=\"#e3e7ee\"/><text x=\"" + D(x) + "\" y=\"" + D(height - 6) + "\" text-anchor=\"middle\">" +
               Num(Json(maxValue * t / 4.0), maxValue < 10 ? 1 : 0) + " s</text>";
    }
    double y = top;
    // A level takes one row of 26 units whether or not it has been won, so the rows keep the order
    // and number of the table beside the chart.
    for (const auto& row : difficulty) {
        const bool hard = row["hard"].get<bool>();
        out += "<text x=\"4\" y=\"" + D(y + 16) + "\"" + (hard ? " fill=\"#d2463c\"" : "") + ">level " +
               Num(row["level"]) + "</text>";
        const Json& t = row["timeToWin"];
        if (t.is_object()) {
            const std::string colour = IsOutlier(row, "timeToWin") ? "#d2463c" : "#3b6fd8";
            const double mid = y + rowH / 2;
            out += "<line x1=\"" + D(X(t["min"].get<double>())) + "\" x2=\"" + D(X(t["max"].get<double>())) +
                   "\" y1=\"" + D(mid) + "\" y2=\"" + D(mid) + "\" stroke=\"" + colour + "\"/>";
            const double x25 = X(t["p25"].get<double>()), x75 = X(t["p75"].get<double>());
            // When p25 and p75 are equal or nearly so, the box would vanish; a width of at least 2
            // keeps it visible.
            out += "<rect x=\"" + D(x25) + "\" y=\"" + D(y + 5) + "\" width=\"" + D(std::max(2.0, x75 - x25)) +
                   "\" height=\"" + D(rowH - 10) + "\" fill=\"" + colour + "\" fill-opacity=\"0.25\" stroke=\"" +
                   colour + "\"/>";
            // Drawn after the box so that the median line lies on top of it.
            const double xm = X(t["median"].get<double>());
            out += "<line x1=\"" + D(xm) + "\" x2=\"" + D(xm) + "\" y1=\"" + D(y + 3) + "\" y2=\"" + D(y + rowH - 3) +
                   "\" stroke=\"" + colour + "\" stroke-width=\"3\"><title>median " + Num(t["median"]) +
                   " s</title></line>";
        } else {
            out += "<text x=\"" + D(left) + "\" y=\"" + D(y + 16) + "\" fill=\"#6b7585\">no win yet</text>";
        }
        y += rowH;
    }
    out += "</svg>";
    return out;
}

// Value and label are inserted unescaped, which lets the return rates bring their own <small>
// markup. Pass formatted figures and literals, not record text.
[[nodiscard]] std::string Kpi(const std::string& value, const std::string& label) {
    return "<div class=\"kpi\"><b>" + value + "</b><span>" + label + "</span></div>";
}

[[nodiscard]] std::string Empty(const std::string& what) { return "<p class=\"empty\">" + what + "</p>"; }

// Shows two counts side by side: distinct players (started, won, lost) and events (starts, wins,
// losses). One player who starts a level three times adds 1 to the first and 3 to the second.
std::string FunnelSection(const Json& f) {
    const Json& funnel = f["funnel"];
    std::string out = "<section id=\"funnel\" class=\"wide\"><h2>Level funnel <small>players (event-stream device "
                      "numbers) per level; counts of events in brackets</small></h2>";
    // The early return closes the section itself; without the closing tag the following sections
    // would nest inside this one.
    if (funnel.empty()) return out + Empty("No level has been started yet.") + "</section>";
    std::vector<std::string> labels, notes;
    Series started{"started", "#3b6fd8", {}}, won{"won", "#2f9e6b", {}}, lost{"lost", "#d2463c", {}};
    for (const auto& row : funnel) {
        labels.push_back("level " + Num(row["level"]));
        started.values.push_back(row["started"].get<double>());
        won.values.push_back(row["won"].get<double>());
        lost.values.push_back(row["lost"].get<double>());
        // One note is pushed per level even when it is empty, because BarChart matches notes to
        // labels by index. A drop of 0.4 gives "drop 40% →"; a level without a numeric drop gets
        // no note.
        notes.push_back(row["dropToNext"].is_number() ? "drop " + Pct(row["dropToNext"]) + " →" : "");
    }
    // The chart draws the player counts, not the event counts, so repeated attempts do not make
    // its bars higher.
    out += "<div class=\"row\"><div>" + BarChart("funnel-chart", labels, {started, won, lost}, notes) + "</div><div>";
    out += "<table id=\"funnel-table\"><tr><th>level</th><th>started</th><th>won</th><th>lost</th><th>revived</th>"
           "<th>retried</th><th>left</th><th>drop to next level</th></tr>";
    for (const auto& row : funnel) {
        // Takes the two keys of one column and prints, for 12 players and 30 events, "12 (30)".
        const auto both = [&](const char* players, const char* events) {
            return "<td>" + Num(row[players]) + " <small>(" + Num(row[events]) + ")</small></td>";
        };
        out += "<tr data-level=\"" + Num(row["level"]) + "\"><td>level " + Num(row["level"]) + "</td>" +
               both("started", "starts") + both("won", "wins") + both("lost", "losses") + both("revived", "revives") +
               both("retried", "retries") + both("left", "leaves") + Cell(Pct(row["dropToNext"])) + "</tr>";
    }
    out += "</table></div></div><p class=\"note\">Drop: share of the players who started a level and did not start the next one. "
           "\"Left\" counts leaving through the pause dialog; leaving from the lose dialog or closing the app sends "
           "no record.</p></section>";
    return out;
}

// The marks are worked out before rendering: "hard" colours the row and the outliers list marks
// single cells, and the two are independent. To change what counts as either, change the code that
// computes the figures.
std::string DifficultySection(const Json& f) {
    const Json& rows = f["difficulty"];
    std::string out = "<section id=\"difficulty\" class=\"wide\"><h2>Difficulty per level <small>▲ stands out "
                      "against the other levels; red rows are hard</small></h2>";
    if (rows.empty()) return out + Empty("No level has been played yet.") + "</section>";
    out += "<table id=\"difficulty-table\"><tr><th>level</th><th>items</th><th>wins</th><th>losses per start</th>"
           "<th>losses per player</th><th>time to win, median</th><th>p25–p75 (min–max)</th><th>misses per find</th>"
           "<th>finds</th><th>misses</th><th>hints</th><th>by coins</th><th>by video</th><th>hearts left at win, median (range)</th>"
           "</tr>";
    for (const auto& row : rows) {
        const bool hard = row["hard"].get<bool>();
        // Both are objects with a median and a range, or not objects when there is nothing to
        // measure; the is_object tests below must stay in front of the reads of their members.
        const Json& t = row["timeToWin"];
        const Json& h = row["heartsAtWin"];
        out += std::string("<tr data-level=\"") + Num(row["level"]) + "\"" + (hard ? " class=\"hard\"" : "") +
               "><td>level " + Num(row["level"]) + (hard ? " <span class=\"tag\">hard</span>" : "") + "</td>" +
               Cell(Num(row["mapItems"])) + Cell(Num(row["wins"])) +
               Cell(Pct(row["lossRate"]), IsOutlier(row, "lossRate")) +
               Cell(Num(row["lossesPerPlayer"], 1), IsOutlier(row, "lossesPerPlayer")) +
               Cell(t.is_object() ? Num(t["median"]) + " s" : "–", IsOutlier(row, "timeToWin")) +
               Cell(t.is_object() ? Num(t["p25"]) + "–" + Num(t["p75"]) + " s <small>(" + Num(t["min"]) + "–" +
                                        Num(t["max"]) + ")</small>"
                                  : "–") +
               Cell(Num(row["missesPerFind"], 2), IsOutlier(row, "missesPerFind")) + Cell(Num(row["finds"])) +
               Cell(Num(row["misses"])) + Cell(Num(row["hints"])) + Cell(Num(row["hintsByCoins"])) +
               Cell(Num(row["hintsByVideo"])) +
               Cell(h.is_object() ? Num(h["median"], 1) + " <small>(" + Num(h["min"]) + "–" + Num(h["max"]) + ")</small>"
                                  : "–") +
               "</tr>";
    }
    // The chart gets the same rows as the table, so both show the levels in the same order.
    out += "</table><div class=\"row\"><div>" + BoxChart(rows) + "</div><div>";
    out += "<p class=\"note\">Time to win: from the level-start event of the winning run to the win event (whole "
           "seconds, the game's clock). Misses per find: game-log taps that missed per tap that found an item. "
           "Hints: magnifier events; \"by video\" is inferred from the game log (a rewarded video during play followed "
           "by taps in the same group), the rest were paid with coins. Hearts at win: the won bout of the last group."
           "</p></div></div></section>";
    return out;
}

std::string ItemsSection(const Json& f) {
    const Json& items = f["items"];
    std::string out = "<section id=\"items\" class=\"wide\"><h2>Items <small>per level and item (group-index)</small></h2>";
    if (items.empty()) return out + Empty("No item has been found yet.") + "</section>";
    // Maxima over the whole table, so bar lengths can be compared between levels. The floor of 1
    // avoids a division by zero when no item was targeted.
    double maxFound = 1, maxTarget = 1;
    for (const auto& i : items) {
        maxFound = std::max(maxFound, i["found"].get<double>());
        maxTarget = std::max(maxTarget, i["targeted"].get<double>());
    }
    out += "<div class=\"scroll\"><table id=\"items-table\"><tr><th>level</th><th>item</th><th class=\"text\">"
           "times found</th><th>players who found it</th><th>seconds after start, median</th><th>find order, median</th><th class=\"text\">magnifier "
           "target</th></tr>";
    for (const auto& i : items) {
        // The longest bar is 60 px: 5 finds against a maximum of 20 give 15 px. The class suffix
        // carries its own leading space, so " hint" yields the two classes "bar hint". The width
        // is an inline style, which the page's policy has to allow.
        const auto bar = [](double v, double max, const char* cls) {
            return "<span class=\"bar" + std::string(cls) + "\" style=\"width:" + D(60.0 * v / max) + "px\"></span> ";
        };
        // The item is text from the figures and goes through Esc. The player share stands in
        // brackets after the count, and the medians print a dash when there is no object to read
        // them from.
        out += "<tr><td>" + Num(i["level"]) + "</td><td>" + Esc(i["item"]) + "</td><td class=\"text\">" +
               bar(i["found"].get<double>(), maxFound, "") + Num(i["found"]) + "</td>" +
               Cell(Num(i["players"]) + " <small>(" + Pct(i["playerShare"]) + ")</small>") +
               Cell(i["seconds"].is_object() ? Num(i["seconds"]["median"]) : "–") +
               Cell(i["rank"].is_object() ? Num(i["rank"]["median"]) : "–") + "<td class=\"text\">" +
               bar(i["targeted"].get<double>(), maxTarget, " hint") + Num(i["targeted"]) + "</td></tr>";
    }
    out += "</table></div><p class=\"note\">Magnifier target: the hint marks the first item of the list that is not found "
           "yet, worked out from each run's finds (the game does not send the item).</p></section>";
    return out;
}

// Combines two parts of the figures: sessions for players, returns and daily starts, and ads for
// the videos. The interstitial entries are fixed "n/a" texts, not values that turned out to be
// missing.
std::string SessionsSection(const Json& f) {
    const Json& s = f["sessions"];
    const Json& ads = f["ads"];
    std::string out = "<section id=\"sessions\"><h2>Sessions and ads</h2><div class=\"kpis\">";
    // Shows the share together with its base, since a rate from few players says little: 3 of 12
    // prints "25% (3/12)". If the rate is not a number the dash appears and the two counts still
    // follow it.
    const auto rate = [](const Json& r) {
        return Pct(r["rate"]) + " <small>(" + Num(r["returned"]) + "/" + Num(r["eligible"]) + ")</small>";
    };
    out += Kpi(Num(s["players"]), "players (logins)") + Kpi(rate(s["day1"]), "day-1 return") +
           Kpi(rate(s["day2"]), "day-2 return") + Kpi(Num(ads["rewardedPerWin"], 2), "rewarded videos per level won") +
           Kpi("n/a", "interstitials per level won");
    out += "</div>";
    std::vector<std::string> labels;
    Series starts{"app starts", "#7a5bd0", {}}, players{"players", "#3b6fd8", {}};
    for (const auto& d : s["startsPerDay"]) {
        labels.push_back(d["day"].get<std::string>());
        starts.values.push_back(d["starts"].get<double>());
        players.values.push_back(d["players"].get<double>());
    }
    // Without any day there is no chart, but the section goes on: the ads table below does not
    // depend on login records.
    if (labels.empty()) out += Empty("No login record yet.");
    else out += BarChart("starts-chart", labels, {starts, players});
    out += "<table id=\"ads-table\"><tr><th>level</th><th>wins</th><th>rewarded videos</th><th>per win</th>"
           "<th>revive</th><th>during play</th><th>after the win</th><th>interstitials</th></tr>";
    for (const auto& a : ads["perLevel"]) {
        out += "<tr><td>level " + Num(a["level"]) + "</td>" + Cell(Num(a["wins"])) + Cell(Num(a["rewarded"])) +
               Cell(Num(a["rewardedPerWin"], 2)) + Cell(Num(a["reviveVideos"])) + Cell(Num(a["inPlayVideos"])) +
               Cell(Num(a["afterWinVideos"])) + Cell("n/a") + "</tr>";
    }
    out += "</table><p class=\"note\">Starts and returns come from login records (one per app start, the game's local "
           "day). Rewarded videos: game-log records of a video starting. Interstitials cannot be counted here: the "
           "game reports them only to the analytics SDK, never to this server.</p></section>";
    return out;
}

// The report flag changes just the record ids in the feedback table, which are links on the live
// page and plain text in a saved file.
std::string RatingsSection(const Json& f, bool report) {
    const Json& r = f["ratings"];
    std::string out = "<section id=\"ratings\"><h2>Ratings and feedback <small>" + Num(r["evaluations"]) +
                      " ratings submitted, " + Num(r["ratingRecords"]) + " with a text</small></h2>";
    std::vector<std::string> labels;
    Series stars{"ratings", "#e39b22", {}};
    for (int s = 1; s <= 5; ++s) {
        labels.push_back(std::to_string(s) + " ★");
        // The counts are keyed by the texts "1" to "5". The five keys must be there with a number,
        // 0 included, because get<double>() throws on null.
        stars.values.push_back(r["stars"][std::to_string(s)].get<double>());
    }
    out += BarChart("stars-chart", labels, {stars});
    out += "<p class=\"note\">Stars from the game log's rating events; five stars open the store page and send "
           "nothing, so they are not counted here.</p>";
    // The chart stays even without feedback texts, since ratings are counted separately from them.
    if (r["feedback"].empty()) return out + Empty("No feedback text yet.") + "</section>";
    out += "<table id=\"feedback-table\"><tr><th>#</th><th class=\"text\">when</th><th class=\"text\">kind</th>"
           "<th>stars</th><th class=\"text\">text</th><th class=\"text\">contact</th></tr>";
    for (const auto& fb : r["feedback"]) {
        // Formatted as a number, so it can go into the link without escaping.
        const std::string id = Num(fb["id"]);
        // A saved report has no server behind it to answer /record/, so the id is not linked
        // there. Time, kind, text and contact come from records and are escaped.
        out += "<tr><td>" + (report ? id : "<a href=\"/record/" + id + "\">" + id + "</a>") + "</td><td class=\"text\">" +
               Esc(fb["at"]) + "</td><td class=\"kind\">" + Esc(fb["kind"]) + "</td>" + Cell(Num(fb["stars"])) +
               "<td class=\"text\">" + Esc(fb["text"]) + "</td><td class=\"text\">" + Esc(fb["contact"]) + "</td></tr>";
    }
    out += "</table></section>";
    return out;
}

// A plain GET form to "/", so the chosen filters end up in the page's address, where the
// live-update script picks them up again.
std::string FilterForm(const Json& f, const DashboardView& view) {
    std::string out = "<form class=\"filters\" method=\"get\" action=\"/\"><label>version <select name=\"version\">"
                      "<option value=\"\">all</option>";
    for (const auto& v : f["versions"]) {
        // The escaped form is used for output, in the attribute and as the visible text; the
        // comparison for "selected" uses the raw value. A version that is not in the list selects
        // nothing, and the browser then shows the first entry, "all".
        const std::string text = HtmlEscape(v.get<std::string>());
        out += "<option value=\"" + text + "\"" + (v.get<std::string>() == view.version ? " selected" : "") + ">" +
               text + "</option>";
    }
    out += "</select></label><label>from <input type=\"date\" name=\"from\" value=\"" + HtmlEscape(view.from) +
           "\"></label><label>to <input type=\"date\" name=\"to\" value=\"" + HtmlEscape(view.to) +
           "\"></label><button type=\"submit\">apply</button></form>";
    return out;
}

// Totals over the levels, for the strip at the top.
std::string Overview(const Json& f) {
    // Adds up events, not players, since a player counted on several levels would be added several
    // times. The furthest level is a maximum, so it does not depend on the order of the rows.
    double starts = 0, wins = 0, losses = 0, hints = 0, levels = 0;
    for (const auto& row : f["funnel"]) {
        starts += row["starts"].get<double>();
        wins += row["wins"].get<double>();
        losses += row["losses"].get<double>();
        levels = std::max(levels, row["level"].get<double>());
    }
    for (const auto& row : f["difficulty"]) hints += row["hints"].get<double>();
    double appStarts = 0;
    for (const auto& d : f["sessions"]["startsPerDay"]) appStarts += d["starts"].get<double>();
    // Num takes JSON, so the sums are wrapped in Json; the player, video and rating totals are
    // read directly from the figures.
    return "<section id=\"overview\" class=\"wide\"><div class=\"kpis\">" +
           Kpi(Num(f["sessions"]["players"]), "players (logins)") + Kpi(Num(Json(appStarts)), "app starts") +
           Kpi(Num(Json(levels)), "furthest level") + Kpi(Num(Json(starts)), "level starts") +
           Kpi(Num(Json(wins)), "levels won") + Kpi(Num(Json(losses)), "hearts used up") +
           Kpi(Num(Json(hints)), "magnifier hints") + Kpi(Num(f["ads"]["rewarded"]), "rewarded videos") +
           Kpi(Num(f["ratings"]["evaluations"]), "ratings") + "</div></section>";
}

}  // namespace

// Also used alone for the part=main reply, so the element must keep its id and data-last-id: the
// script finds the new content by the first and compares the second with the server's last record
// id. The id is printed without decimals to match the text form the script compares it with.
std::string RenderDashboardMain(const Json& f, const DashboardView& view) {
    std::string out = "<main id=\"dashboard\" data-last-id=\"" + Num(f["lastId"]) + "\">";
    // These functions close the sections they open, also when there is no data, which is what
    // allows the plain joining here.
    out += Overview(f) + FunnelSection(f) + DifficultySection(f) + ItemsSection(f) + SessionsSection(f) +
           RatingsSection(f, view.report);
    out += "</main>";
    return out;
}

// Builds either the live page or the saved report from the same figures. With view.report set
// there is no script, no filter form and no link to the raw records, as these need the server; the
// policy moves into a meta tag and the styles are inline in both cases.
std::string RenderDashboard(const Json& f, const DashboardView& view) {
    std::string out = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><meta name=\"viewport\" "
                      "content=\"width=device-width\"><title>Seekling level dashboard</title><style>";
    out += kStyle;
    out += "</style>";
    // A saved report is opened from a file: the same policy travels in the page itself.
    if (view.report) out += "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\">";
    else out += "<script src=\"/dashboard.js\" defer></script>";
    out += "</head><body><header><h1>Seekling · level dashboard</h1><nav>"
           "<a href=\"#funnel\">Funnel</a><a href=\"#difficulty\">Difficulty</a><a href=\"#items\">Items</a>"
           "<a href=\"#sessions\">Sessions &amp; ads</a><a href=\"#ratings\">Ratings</a>";
    if (!view.report) {
        // Carries the current filters over to the record list. Two layers of encoding are needed:
        // UrlEncode keeps a value from breaking the query, and HtmlEscape on the finished link
        // turns its & into &amp; for the attribute.
        std::string records = "/records?limit=50";
        if (!view.version.empty()) records += "&version=" + UrlEncode(view.version);
        if (!view.from.empty()) records += "&from=" + UrlEncode(view.from);
        if (!view.to.empty()) records += "&to=" + UrlEncode(view.to);
        out += "<a href=\"" + HtmlEscape(records) + "\">Raw records</a>";
    }
    // The period appears if at least one bound is set, with "…" for the open side: from 2026-01-01
    // without an end reads "received 2026-01-01 to …". The span's id is where the script records
    // its last successful poll or "offline".
    out += "</nav><span class=\"status\" id=\"status\">" + Num(f["records"]) + " records" +
           (view.version.empty() ? "" : " of version " + HtmlEscape(view.version)) +
           (view.from.empty() && view.to.empty()
                ? std::string()
                : " received " + HtmlEscape(view.from.empty() ? "…" : view.from) + " to " +
                      HtmlEscape(view.to.empty() ? "…" : view.to)) +
           (view.writtenAt.empty() ? std::string() : ", report written " + HtmlEscape(view.writtenAt)) + "</span>";
    if (!view.report) out += FilterForm(f, view);
    out += "</header>\n";
    // The same function answers part=main, so content swapped in later has the same form as the
    // first load.
    out += RenderDashboardMain(f, view);
    out += "\n</body></html>\n";
    return out;
}

// The first comparison uses the id stored in the page, so records that arrive between rendering
// and the first poll are noticed. The next poll is scheduled after the current one has ended, so
// polls do not overlap, and a failed one is followed by another after 2 seconds. If the reply
// holds no dashboard element, an error page for instance, lastId stays as it was and the fetch is
// tried again. The static string keeps the returned reference valid.
const std::string& DashboardScript() {
    // Polls the server's last record id; when it moved, fetches the freshly rendered <main>
    // for the same filters and swaps it in. Parsing through DOMParser runs nothing.
    static const std::string script = R"JS('use strict';
(function () {
  const status = document.getElementById('status');
  let lastId = null;
  async function poll() {
    try {
      const health = await (await fetch('/api/health', {cache: 'no-store'})).json();
      const main = document.getElementById('dashboard');
      if (lastId === null) lastId = main ? main.dataset.lastId : String(health.lastId);
      if (String(health.lastId) !== lastId) {
        const query = new URLSearchParams(location.search);
        query.set('part', 'main');
        const html = await (await fetch('/?' + query.toString(), {cache: 'no-store'})).text();
        const fresh = new DOMParser().parseFromString(html, 'text/html').getElementById('dashboard');
        if (fresh && main) {
          main.replaceWith(document.adoptNode(fresh));
          lastId = fresh.dataset.lastId;
        }
      }
      if (status) status.dataset.live = new Date().toISOString();
    } catch (e) {
      if (status) status.dataset.live = 'offline';
    }
    setTimeout(poll, 2000);
  }
  setTimeout(poll, 2000);
})();
)JS";
    return script;
}

}  // namespace sk::devserver
