/*
 * Builds the records pages as complete HTML strings: the filtered list, a single record and a
 * short message. Each Render function opens with Head, appends its parts in order and closes with
 * kFoot. Free text from records, such as bodies and paths, goes through Preview first and
 * HtmlEscape second. Links to the list come from IndexLink, which carries the filter along so that
 * paging and switching kind keep the search. Nothing is kept between calls.
 */
#include "html_page.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/core/json_limits.h"
#include "record_kind.h"

namespace sk::devserver {

namespace {

constexpr std::size_t kPreviewBytes = 120;

constexpr std::string_view kStyle =
    "body{font-family:sans-serif;margin:1em 2em;color:#222}"
    "table{border-collapse:collapse;width:100%}"
    "th,td{border-bottom:1px solid #ddd;padding:3px 6px;text-align:left;vertical-align:top;font-size:13px}"
    "td.body{font-family:monospace;word-break:break-all}"
    "pre{background:#f6f6f6;padding:1em;overflow:auto}"
    "nav a{margin-right:.8em}a.on{font-weight:bold}.bad{color:#b00}";

// Leaves the body element open, so the caller must finish with kFoot. The title is escaped here
// and is passed in as plain text.
std::string Head(std::string_view title) {
    std::string out = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>";
    out += HtmlEscape(title);
    out += "</title><style>";
    out += kStyle;
    out += "</style></head><body>\n";
    return out;
}

constexpr std::string_view kFoot = "</body></html>\n";
// Back to the dashboard and the records table, from a record or a message.
constexpr std::string_view kNavLinks = "<p><a href=\"/\">dashboard</a> · <a href=\"/records\">all records</a></p>\n";

// Length of the valid UTF-8 sequence starting at text[i], or 0 when it is not one.
std::size_t Utf8Length(std::string_view text, std::size_t i) {
    // Where char is signed, bytes from 0x80 up are negative and would pass the one-byte test
    // below.
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t n = 0;
    if (c < 0x80) return 1;
    // 0xC0 and 0xC1 could only start overlong two-byte forms, and lead bytes above 0xF4 would go
    // past U+10FFFF.
    if ((c & 0xE0) == 0xC0 && c >= 0xC2) n = 2;
    else if ((c & 0xF0) == 0xE0) n = 3;
    else if ((c & 0xF8) == 0xF0 && c <= 0xF4) n = 4;
    else return 0;
    // A sequence cut off by the end of the text counts as invalid; the check also keeps the loop
    // below within bounds.
    if (i + n > text.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 0;
    }
    return n;
}

// A received-time bound as the filters take it back ("2024-05-01T12:00:00").
std::string BoundText(std::int64_t ms) { return FormatUtcMillis(ms).substr(0, 19); }

// The search part of a records link: text, version and time range.
std::string SearchQuery(const RecordFilter& filter) {
    // Each part starts with an ampersand, so the result has to follow a first parameter, as limit
    // does in IndexLink. A time bound of 0 means no bound and is left out.
    std::string query;
    if (!filter.text.empty()) query += "&q=" + UrlEncode(filter.text);
    if (!filter.version.empty()) query += "&version=" + UrlEncode(filter.version);
    if (filter.fromMs > 0) query += "&from=" + UrlEncode(BoundText(filter.fromMs));
    if (filter.toMs > 0) query += "&to=" + UrlEncode(BoundText(filter.toMs));
    return query;
}

// With an empty cursorName the cursor is ignored and the link leads to the newest page. Limit 50,
// kind menu and before 17 give /records?limit=50&kind=menu&before=17, ahead of the escaping.
std::string IndexLink(const RecordFilter& filter, int limit, std::string_view cursorName, std::int64_t cursor) {
    std::string link = "/records?limit=" + std::to_string(limit);
    if (!filter.kind.empty()) link += "&kind=" + UrlEncode(filter.kind);
    if (!filter.event.empty()) link += "&event=" + UrlEncode(filter.event);
    link += SearchQuery(filter);
    if (!cursorName.empty()) link += "&" + std::string(cursorName) + "=" + std::to_string(cursor);
    // Escaped as a whole after assembly, because the ampersands between parameters end up in an
    // href attribute. Callers insert the result as it is; escaping it again would break the link.
    return HtmlEscape(link);
}

}  // namespace

// Goes through the text once, so the ampersands it adds are not escaped again. Both quote
// characters are covered, which makes the result usable inside attribute values too.
std::string HtmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

// Works byte by byte, so a multi-byte character becomes several escapes: a space gives %20 and the
// bytes C3 A9 give %C3%A9. The unsigned type keeps the index c >> 4 between 0 and 15.
std::string UrlEncode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string Preview(std::string_view text, std::size_t maxBytes) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size() && out.size() < maxBytes) {
        const std::size_t n = Utf8Length(text, i);
        const auto c = static_cast<unsigned char>(text[i]);
        // Only the one offending byte is replaced, and decoding resumes at the next. Line breaks
        // and tabs become a space, so a preview stays on one line; other control characters and
        // invalid bytes become U+FFFD.
        if (n == 0 || (n == 1 && (c < 0x20 || c == 0x7F))) {
            out += (c == '\n' || c == '\r' || c == '\t') ? " " : "\xEF\xBF\xBD";
            i += 1;
            continue;
        }
        // A character that does not fit whole ends the preview. With maxBytes 4 and two three-byte
        // characters, the first is kept and the second would reach 6, so it is dropped.
        if (out.size() + n > maxBytes) break;
        out.append(text.substr(i, n));
        i += n;
    }
    // The ellipsis shows that input is left over; its three bytes are not counted against
    // maxBytes.
    if (i < text.size()) out += "\xE2\x80\xA6";
    return out;
}

std::string PrettyBody(const Record& record) {
    // The body is parsed again just for display. If the limited parse refuses it, the code falls
    // through to the plain text. The replace handler keeps dump from throwing on invalid UTF-8
    // inside strings.
    if (record.isJson) {
        nlohmann::ordered_json parsed;
        std::string why;
        if (ParseJsonLimited(record.body, parsed, why))
            return parsed.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    }
    return Preview(record.body, record.body.size());
}

std::string RenderIndex(const IndexView& view) {
    std::string out = Head("Seekling development server");
    out += "<p><a href=\"/\">dashboard</a></p><h1>Received records</h1>\n<p>" + std::to_string(view.stats.count) +
           " stored, newest first.</p>\n";

    const RecordFilter& f0 = view.filter;
    // Kind travels as a hidden field, so a search stays within the chosen kind. Event, limit and
    // cursor are not part of the form, so a new search starts without them.
    out += "<form method=\"get\" action=\"/records\"><input type=\"hidden\" name=\"kind\" value=\"" +
           HtmlEscape(f0.kind) + "\"><input name=\"q\" size=\"30\" placeholder=\"text in body, path or event\" value=\"" +
           HtmlEscape(f0.text) + "\"> version <input name=\"version\" size=\"8\" value=\"" + HtmlEscape(f0.version) +
           "\"> from <input name=\"from\" size=\"19\" placeholder=\"YYYY-MM-DD\" value=\"" +
           (f0.fromMs > 0 ? HtmlEscape(BoundText(f0.fromMs)) : "") +
           "\"> to <input name=\"to\" size=\"19\" placeholder=\"YYYY-MM-DD\" value=\"" +
           (f0.toMs > 0 ? HtmlEscape(BoundText(f0.toMs)) : "") + "\"> <button type=\"submit\">search</button></form>\n";
    out += "<nav>Kind: ";
    // Keeps text, version and time range but drops kind and event, so the links below switch kind
    // within the same search.
    RecordFilter all = view.filter;
    all.kind.clear();
    all.event.clear();
    out += "<a href=\"" + IndexLink(all, view.limit, "", 0) + "\"" + (view.filter.kind.empty() ? " class=\"on\"" : "") +
           ">all</a>";
    for (const auto& kind : AllKinds()) {
        RecordFilter f = all;
        f.kind = kind;
        out += "<a href=\"" + IndexLink(f, view.limit, "", 0) + "\"" +
               (view.filter.kind == kind ? " class=\"on\"" : "") + ">" + HtmlEscape(kind) + "</a>";
    }
    out += "</nav>\n";
    if (!view.filter.kind.empty() || !view.filter.event.empty()) {
        out += "<p>Showing kind \"" + HtmlEscape(view.filter.kind.empty() ? "any" : view.filter.kind) + "\"";
        if (!view.filter.event.empty()) out += ", event \"" + HtmlEscape(view.filter.event) + "\"";
        out += ".</p>\n";
    }

    out += "<table><tr><th>#</th><th>received (UTC)</th><th>kind</th><th>event</th><th>from</th><th>path</th>"
           "<th>bytes</th><th>body</th></tr>\n";
    // Preview runs before HtmlEscape; the other way round, the cut could land in the middle of an
    // entity.
    for (const auto& r : view.records) {
        const std::string id = std::to_string(r.id);
        out += "<tr><td><a href=\"/record/" + id + "\">" + id + "</a></td><td>" + HtmlEscape(r.receivedAt) +
               "</td><td>" + HtmlEscape(r.kind) + "</td><td>" + HtmlEscape(Preview(r.event, 60)) + "</td><td>" +
               HtmlEscape(r.remote) + "</td><td>" + HtmlEscape(Preview(r.path, 100)) + "</td><td>" +
               std::to_string(r.bodyBytes) + "</td><td class=\"body\">" +
               (r.isJson ? "" : "<span class=\"bad\">not JSON</span> ") + HtmlEscape(Preview(r.body, kPreviewBytes)) +
               "</td></tr>\n";
    }
    out += "</table>\n";
    if (view.records.empty()) out += "<p>Nothing here.</p>\n";

    out += "<nav>";
    out += "<a href=\"" + IndexLink(view.filter, view.limit, "", 0) + "\">newest</a>";
    // Rows are newest first, so the first id leads to newer records and the last to older ones:
    // rows 90 to 41 give after=90 and before=41. The empty checks matter because front and back
    // are undefined on an empty vector.
    if (view.hasNewer && !view.records.empty()) {
        out += "<a href=\"" + IndexLink(view.filter, view.limit, "after", view.records.front().id) + "\">newer</a>";
    }
    if (view.hasOlder && !view.records.empty()) {
        out += "<a href=\"" + IndexLink(view.filter, view.limit, "before", view.records.back().id) + "\">older</a>";
    }
    out += "</nav>\n";
    out += kFoot;
    return out;
}

std::string RenderRecord(const Record& r) {
    std::string out = Head("Record " + std::to_string(r.id));
    out += std::string(kNavLinks) + "<h1>Record " + std::to_string(r.id) + "</h1>\n<table>";
    // Escapes the value but not the name, so names must be literals that are valid HTML.
    const auto row = [&out](std::string_view name, std::string_view value) {
        out += "<tr><th>" + std::string(name) + "</th><td>" + HtmlEscape(value) + "</td></tr>";
    };
    row("received (UTC)", r.receivedAt);
    row("kind", r.kind);
    row("event", Preview(r.event, r.event.size()));
    row("path", Preview(r.path, r.path.size()));
    row("from", r.remote);
    row("content type", Preview(r.contentType, r.contentType.size()));
    row("bytes", std::to_string(r.body.size()));
    out += "</table>\n";
    if (!r.isJson) out += "<p class=\"bad\">The body is not valid JSON; shown as received.</p>\n";
    // A page holds the first 256 KiB of a long body; the API has it whole.
    constexpr size_t kShownBytes = 256 * 1024;
    const std::string pretty = PrettyBody(r);
    // Steps back while the first byte left out is a continuation byte, so a character straddling
    // the limit is dropped whole. This happens before escaping, which keeps entities intact.
    size_t shown = std::min(pretty.size(), kShownBytes);
    while (shown < pretty.size() && shown > 0 && (static_cast<unsigned char>(pretty[shown]) & 0xC0) == 0x80) --shown;
    out += "<pre>" + HtmlEscape(std::string_view(pretty).substr(0, shown)) + "</pre>\n";
    // The limit applies to the indented text, so a JSON body smaller than 256 KiB can still be
    // cut.
    if (pretty.size() > kShownBytes)
        out += "<p>Cut at " + std::to_string(kShownBytes / 1024) + " KiB: <a href=\"/api/records/" + std::to_string(r.id) +
               "\">the whole record</a>.</p>\n";
    out += kFoot;
    return out;
}

std::string RenderMessage(std::string_view title, std::string_view message) {
    std::string out = Head(title);
    out += "<h1>" + HtmlEscape(title) + "</h1>\n<p>" + HtmlEscape(message) + "</p>\n" + std::string(kNavLinks);
    out += kFoot;
    return out;
}

}  // namespace sk::devserver
