/*
 * Turns stored game records into one JSON object of per-level, session, ad and rating figures.
 * ComputeFigures first sorts the records by kind into menu events, won bouts, log events, login
 * days and feedback. It then replays the menu events per device and the log events per user in
 * time order, filling one LevelAgg for each level. Rows are built from these, and outliers are
 * marked last because each row is compared with the others. Records must come oldest first: ties
 * in time keep that order, and the last feedback and id are taken as newest.
 */
#include "level_stats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <set>

namespace sk::devserver {

namespace {

using Json = nlohmann::ordered_json;

// The menu events' names as the game sends them (menuName).
const std::string kLevelStart = "游戏关卡开始";
// Follows the item's group and index in the event name, as in "2-5物品找到", so it is matched as an
// ending while the other names are compared whole.
const std::string kItemFoundSuffix = "物品找到";
const std::string kHintUsed = "使用放大镜道具";
const std::string kRevived = "游戏广告复活";
const std::string kLeft = "中途回到主界面";
const std::string kRetried = "游戏关卡重开";
const std::string kLost = "游戏生命耗尽";
const std::string kWon = "游戏大关完成";

// A won bout and the win event of the same level are sent within this many seconds.
constexpr std::int64_t kWinBoutSlackSeconds = 2;
// How many feedback texts the page lists, newest first.
constexpr std::size_t kLatestFeedback = 20;
// A level's figure stands out when it is this many times the median of the other levels.
constexpr double kOutlierFactor = 1.5;

// A missing key, a value that is not a string and a body that is not an object all give an empty
// string, so callers need no checks of their own.
[[nodiscard]] std::string Text(const Json& body, const char* key) {
    if (!body.is_object()) return {};
    const auto it = body.find(key);
    return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

[[nodiscard]] std::optional<std::int64_t> Int(const Json& body, const char* key) {
    if (!body.is_object()) return std::nullopt;
    const auto it = body.find(key);
    if (it == body.end()) return std::nullopt;
    if (it->is_number_integer()) return it->get<std::int64_t>();
    if (it->is_string()) {  // the game log may carry numbers as text
        const std::string s = it->get<std::string>();
        char* end = nullptr;
        const long long v = std::strtoll(s.c_str(), &end, 10);
        // On an empty string strtoll stops at the terminator at once and would pass for 0, hence
        // the empty test. "42" gives 42, while "42x" leaves a tail and gives no value.
        if (!s.empty() && end && *end == '\0') return v;
    }
    return std::nullopt;
}

// "12-3" → {12, 3}.
[[nodiscard]] std::optional<std::pair<int, int>> Pair(const std::string& text) {
    int a = 0, b = 0;
    // Catches text after the second number: "12-3" fills two fields and is accepted, "12-3x" fills
    // three and "12" only one, so both are refused.
    char tail = 0;
    if (std::sscanf(text.c_str(), "%d-%d%c", &a, &b, &tail) != 2) return std::nullopt;
    return std::make_pair(a, b);
}

// Returns a reference into body or to the shared empty object, so body must outlive the result.
// The contains checks come first because operator[] on a const object needs the key to exist.
[[nodiscard]] const Json& LogArgs(const Json& body) {
    static const Json empty = Json::object();
    if (!body.is_object() || !body.contains("MyGameEvent") || !body["MyGameEvent"].is_object()) return empty;
    const Json& event = body["MyGameEvent"];
    return event.contains("ArgDict") && event["ArgDict"].is_object() ? event["ArgDict"] : empty;
}

// Interpolates between the two nearest sorted values. For 10, 20, 40, 80 and q 0.25 the position
// is 0.75, which gives 10 + 10 * 0.75 = 17.5. The values must not be empty, since size() - 1 would
// wrap; both callers check this.
[[nodiscard]] double Quantile(std::vector<double> values, double q) {
    std::sort(values.begin(), values.end());
    const double pos = q * static_cast<double>(values.size() - 1);
    const auto lo = static_cast<std::size_t>(std::floor(pos));
    const auto hi = static_cast<std::size_t>(std::ceil(pos));
    return values[lo] + (values[hi] - values[lo]) * (pos - static_cast<double>(lo));
}

// No values give null, which MarkOutliers later passes over as a level without this figure.
[[nodiscard]] Json Spread(const std::vector<double>& values) {
    if (values.empty()) return nullptr;
    return Json{{"n", values.size()},
                {"median", Quantile(values, 0.5)},
                {"p25", Quantile(values, 0.25)},
                {"p75", Quantile(values, 0.75)},
                {"min", *std::min_element(values.begin(), values.end())},
                {"max", *std::max_element(values.begin(), values.end())}};
}

// A zero denominator gives null, which keeps "nothing to measure" apart from a real rate of 0.
[[nodiscard]] Json Ratio(double num, double den) { return den > 0 ? Json(num / den) : Json(nullptr); }

// Days are in UTC and zero-padded, so comparing the strings compares the dates. The login sets,
// the per-day map and lastDay rely on that.
[[nodiscard]] std::string DayOf(std::int64_t seconds) {
    const auto t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    return buf;
}

// found counts each find event, players each device once. seconds can hold fewer entries than
// rank, because it needs a known start of the run.
struct ItemAgg {
    int found = 0;
    std::set<std::string> players;
    std::vector<double> seconds;  // after the level run started
    std::vector<double> rank;     // 1 = the run's first find
    // Hints that pointed at this item, filled in after the menu events have been replayed.
    int targeted = 0;
};

// The sets hold devices, so a player counts once per level however often the event comes; the
// integers count each event. Menu events and the game log both feed this struct, so figures from
// the two need not agree exactly.
struct LevelAgg {
    std::set<std::string> started, won, lost, revived, retried, left;
    int starts = 0, wins = 0, losses = 0, revives = 0, retries = 0, leaves = 0;
    std::vector<double> winSeconds;
    // Taps from the game log, not the find events that fill items.
    int hits = 0, misses = 0;
    // hints comes from menu events, hintVideos from the game log.
    int hints = 0, hintVideos = 0;
    std::vector<double> heartsAtWin;
    int mapItems = 0;
    // videos is the sum of the three counts after it.
    int videos = 0, reviveVideos = 0, boxVideos = 0, playVideos = 0;
    // Keyed by group, then index; HintTarget depends on this order.
    std::map<std::pair<int, int>, ItemAgg> items;
};

// One player's level run, from a level-start event on, in the event stream.
struct Run {
    int level = -1;
    // -1 while the start is unknown; times are then not measured for the run.
    std::int64_t start = -1;
    // Counts repeated finds too, while found holds each item once.
    int finds = 0;
    std::set<std::pair<int, int>> found;
};

struct MenuEvent {
    std::int64_t id = 0;
    // -1 when the time was unreadable, which sorts the event ahead of the player's timed ones.
    std::int64_t time = -1;
    std::string device, name;
    int level = 0, group = 0;
};

struct LogEvent {
    std::int64_t id = 0;
    std::int64_t time = -1;
    std::string user, type;
    // Points into a body held by ComputeFigures or to the empty object of LogArgs; not owned.
    const Json* args = nullptr;
};

struct WonBout {
    std::string device;
    int level = 0, group = 0;
    std::int64_t end = -1;
    std::int64_t hearts = 0;
    // Set once a win event has claimed the bout, so that its hearts are counted for one win only.
    bool used = false;
};

// Keeps what the player had found when the hint was used. The target is worked out later, when the
// items of the group are known from the whole data.
struct PendingHint {
    int level = 0, group = 0;
    std::set<std::pair<int, int>> found;
};

// The hint marks the first item not yet found in list order (group, then index in group);
// the items of a group are those any player found in it.
[[nodiscard]] std::optional<std::pair<int, int>> HintTarget(const LevelAgg& level, const PendingHint& hint) {
    // With 1-1, 1-2 and 1-3 known and only 1-1 found, a hint in group 1 points at 1-2. If the
    // player had found each known item of the group, there is no target.
    for (const auto& [key, agg] : level.items) {
        if (key.first == hint.group && !hint.found.contains(key)) return key;
    }
    return std::nullopt;
}

// Marks the named figures of levels whose value stands out against the other levels: more
// than kOutlierFactor times their median and at least `minGap` above it.
void MarkOutliers(Json& rows, const char* figure, double minGap,
                  const std::function<std::optional<double>(const Json&)>& value) {
    for (auto& row : rows) {
        const auto mine = value(row);
        if (!mine) continue;
        std::vector<double> others;
        for (const auto& other : rows) {
            // Leaves the row itself out by address, so that an extreme level does not raise the
            // median it is measured against.
            if (&other == &row) continue;
            if (const auto v = value(other)) others.push_back(*v);
        }
        if (others.empty()) continue;
        const double typical = Quantile(others, 0.5);
        // Both tests must hold. A median win time of 20 s against 32 s passes with 32 > 30 and a
        // gap of 12. A loss rate of 0.10 against 0.04 passes the factor, but its gap of 0.06 is
        // under the 0.1 required.
        if (*mine > typical * kOutlierFactor && *mine - typical >= minGap) row["outliers"].push_back(figure);
    }
}

}  // namespace

// Gives UTC seconds, or -1 for anything but exactly a date and a time. Years before 1970 are
// refused, so a valid result is never negative and -1 stays free as the failure mark.
std::int64_t ParseRecordTime(const std::string& text) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    char tail = 0;
    if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d%c", &y, &mo, &d, &h, &mi, &s, &tail) != 6) return -1;
    if (y < 1970 || mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 60)
        return -1;
    // tm counts years from 1900 and months from 0. timegm reads the fields as UTC whatever the
    // local zone, which matches gmtime_r in DayOf.
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    return static_cast<std::int64_t>(timegm(&tm));
}

// Gives milliseconds, with 0 for an empty text, meaning no bound, and no value for an unreadable
// one. It takes "2024-05-01", "2024-05-01T12:00" and the latter with seconds.
std::optional<std::int64_t> ParseTimeBound(std::string text, bool endOfDay) {
    if (text.empty()) return 0;
    const bool dayOnly = text.size() == 10;
    if (dayOnly) text += " 0:0:0";
    else if (text.size() >= 16 && text[10] == 'T') {
        text[10] = ' ';
        if (text.size() == 16) text += ":00";
    } else {
        return std::nullopt;
    }
    const std::int64_t seconds = ParseRecordTime(text);
    if (seconds < 0) return std::nullopt;
    // A bare date used as an end moves to the next midnight, so the named day is covered:
    // "2024-05-01" gives 1714608000000, the start of 2 May. A bound with a time is taken exactly.
    return (seconds + (dayOnly && endOfDay ? 86400 : 0)) * 1000;
}

Json ComputeFigures(const std::vector<Record>& records) {
    std::map<int, LevelAgg> levels;
    std::vector<MenuEvent> menus;
    std::vector<LogEvent> logs;
    std::vector<WonBout> bouts;
    std::map<std::string, std::set<std::string>> loginDays;  // device → days
    // Day to the number of login records and the distinct devices behind them.
    std::map<std::string, std::pair<int, std::set<std::string>>> startsPerDay;
    std::map<int, int> stars;
    int ratingRecords = 0, evaluations = 0;
    Json feedback = Json::array();
    std::set<std::string> eventPlayers, logPlayers;
    std::int64_t counted = 0;

    // The parsed bodies have to live until the end of the function, because LogEvent::args points
    // into them. Reserving a place per record keeps them from moving while more are added.
    std::vector<Json> bodies;
    bodies.reserve(records.size());
    for (const auto& r : records) {
        // With exceptions off, a failed parse gives a discarded value, which the object test below
        // skips just like the null of a non-JSON record.
        bodies.push_back(r.isJson ? Json::parse(r.body, nullptr, false) : Json());
        const Json& body = bodies.back();
        if (!body.is_object()) continue;
        ++counted;
        const std::string device = Text(body, "deviceNo");
        if (!device.empty()) eventPlayers.insert(device);
        if (r.kind == "menu") {
            const auto at = Pair(Text(body, "eventValue"));
            MenuEvent e{r.id, ParseRecordTime(Text(body, "clickTime")), device, Text(body, "menuName"),
                        at ? at->first : 0, at ? at->second : 0};
            // An eventValue that is not a pair left the level at 0, so the event is dropped here.
            if (e.level > 0) menus.push_back(std::move(e));
        } else if (r.kind == "bout") {
            const auto chapter = Pair(Text(body, "chapterName"));
            // Only bouts with overType 1 are kept; they serve to find the hearts left at a win.
            if (chapter && Int(body, "overType").value_or(0) == 1) {
                bouts.push_back({device, chapter->first, chapter->second, ParseRecordTime(Text(body, "gameEndtime")),
                                 Int(body, "healthPoint").value_or(0)});
            }
        } else if (r.kind == "login") {
            const std::int64_t at = ParseRecordTime(Text(body, "loginTime"));
            // Without a readable login time the time of receipt stands in; it is in milliseconds,
            // hence the division.
            const std::string day = DayOf(at >= 0 ? at : r.receivedMs / 1000);
            loginDays[device].insert(day);
            auto& perDay = startsPerDay[day];
            ++perDay.first;
            perDay.second.insert(device);
        } else if (r.kind == "rating") {
            ++ratingRecords;
            feedback.push_back({{"id", r.id},
                                {"at", Text(body, "subTime")},
                                {"kind", "rating"},
                                {"stars", Int(body, "ratingStar").value_or(0)},
                                {"text", Text(body, "opinionContent")},
                                {"contact", ""}});
        } else if (r.kind == "feedback") {
            feedback.push_back({{"id", r.id},
                                {"at", Text(body, "feedbackTime")},
                                {"kind", "feedback"},
                                {"stars", nullptr},
                                {"text", Text(body, "feedbackContent")},
                                {"contact", Text(body, "contactInformation")}});
        } else if (r.kind == "log") {
            const std::string user = body.contains("MyUser") ? Text(body["MyUser"], "UserId") : std::string();
            if (!user.empty()) logPlayers.insert(user);
            const Json& args = LogArgs(body);
            LogEvent e{r.id, ParseRecordTime(Text(args, "EventTime")), user, r.event, &args};
            if (e.type == "GameEva") {
                ++evaluations;
                ++stars[static_cast<int>(Int(args, "EvaScore").value_or(0))];
            }
            // These types are left out because the video check below looks at the event directly
            // before. A Heartbeat between GameFail and a video would otherwise hide the failure.
            if (e.type != "Heartbeat" && e.type != "HomeEnter" && e.type != "GameEva") logs.push_back(e);
        }
    }

    // Event stream: each player's menu events in the order they happened.
    std::stable_sort(menus.begin(), menus.end(), [](const MenuEvent& a, const MenuEvent& b) {
        // Times are whole seconds, so ties are common; the stable sort leaves them in record
        // order, which the find ranks depend on.
        return a.device != b.device ? a.device < b.device : a.time < b.time;
    });
    std::map<std::string, Run> runs;
    std::vector<PendingHint> hints;
    for (const auto& e : menus) {
        LevelAgg& lv = levels[e.level];
        Run& run = runs[e.device];
        // An event for another level without its start event opens a run with unknown start.
        // Otherwise its times would be measured from the earlier level's start and its finds added
        // to that run.
        if (run.level != e.level && e.name != kLevelStart) run = Run{e.level, -1, 0, {}};
        int g = 0, i = 0;
        char tail = 0;
        // Here the third field must be filled: %c takes the first byte of the suffix, which proves
        // that both numbers were read.
        const bool isFind = e.name.size() > kItemFoundSuffix.size() && e.name.ends_with(kItemFoundSuffix) &&
                            std::sscanf(e.name.c_str(), "%d-%d%c", &g, &i, &tail) == 3;
        if (e.name == kLevelStart) {
            ++lv.starts;
            lv.started.insert(e.device);
            // A fresh start of the same level also resets the run, so finds and times of the
            // earlier try do not carry over.
            run = Run{e.level, e.time, 0, {}};
        } else if (isFind) {
            ItemAgg& item = lv.items[{g, i}];
            ++item.found;
            item.players.insert(e.device);
            ++run.finds;
            // Taken after the increment, so the first find of the run has rank 1.
            item.rank.push_back(run.finds);
            if (run.start >= 0 && e.time >= run.start) item.seconds.push_back(static_cast<double>(e.time - run.start));
            run.found.insert({g, i});
        } else if (e.name == kHintUsed) {
            ++lv.hints;
            // Copies the found set as it stands now; later finds must not change the hint's
            // target.
            hints.push_back({e.level, e.group, run.found});
        } else if (e.name == kRevived) {
            ++lv.revives;
            lv.revived.insert(e.device);
        } else if (e.name == kLeft) {
            ++lv.leaves;
            lv.left.insert(e.device);
        } else if (e.name == kRetried) {
            ++lv.retries;
            lv.retried.insert(e.device);
        } else if (e.name == kLost) {
            ++lv.losses;
            lv.lost.insert(e.device);
        } else if (e.name == kWon) {
            ++lv.wins;
            lv.won.insert(e.device);
            if (run.level == e.level && run.start >= 0 && e.time >= run.start)
                lv.winSeconds.push_back(static_cast<double>(e.time - run.start));
            // The won bout of the last group, sent just before this event.
            for (auto& b : bouts) {
                if (b.used || b.device != e.device || b.level != e.level || b.group != e.group) continue;
                // The bout must have ended zero to two seconds before the win: an end at 12:00:05
                // fits a win at 12:00:07 but not one at 12:00:08.
                if (b.end < 0 || e.time < b.end || e.time - b.end > kWinBoutSlackSeconds) continue;
                b.used = true;
                lv.heartsAtWin.push_back(static_cast<double>(b.hearts));
                break;
            }
        }
    }
    // Runs after the whole replay, since an item is known only once some player has found it.
    for (const auto& h : hints) {
        LevelAgg& lv = levels[h.level];
        if (const auto target = HintTarget(lv, h)) ++lv.items[*target].targeted;
    }

    // Game log: taps, wins and rewarded videos per level, each user's records in order.
    std::stable_sort(logs.begin(), logs.end(), [](const LogEvent& a, const LogEvent& b) {
        return a.user != b.user ? a.user < b.user : a.time < b.time;
    });
    for (std::size_t k = 0; k < logs.size(); ++k) {
        const LogEvent& e = logs[k];
        const int level = static_cast<int>(Int(*e.args, "LevelId").value_or(0));
        // The event is skipped but stays in logs, so it can still be the neighbour of a video.
        if (level <= 0) continue;
        LevelAgg& lv = levels[level];
        // Only the text "11" is a hit; other values, a missing one included, count as misses.
        if (e.type == "GameItemClick") {
            (Text(*e.args, "ValidItem") == "11" ? lv.hits : lv.misses) += 1;
        } else if (e.type == "GameEnter") {
            lv.mapItems = std::max(lv.mapItems, static_cast<int>(Int(*e.args, "MapItemCount").value_or(0)));
        } else if (e.type == "GameAdInsertEnd") {
            ++lv.videos;
            // The user test is needed because the list runs on from one user to the next.
            const LogEvent* before = k > 0 && logs[k - 1].user == e.user ? &logs[k - 1] : nullptr;
            if (before && before->type == "GameFail") {
                ++lv.reviveVideos;
            } else if (before && before->type == "GameSuccess") {
                ++lv.boxVideos;
            } else {
                ++lv.playVideos;
                // A video that paid for a hint is followed by taps in the same group; after a
                // stage reward's video the next taps are in the next group.
                const auto group = Int(*e.args, "InnerLevelId");
                // Looks only as far as the user's next tap. After a video in level 5, group 2, a
                // tap in the same group counts it as a hint video, a tap in group 3 does not.
                for (std::size_t n = k + 1; n < logs.size() && logs[n].user == e.user; ++n) {
                    if (logs[n].type != "GameItemClick") continue;
                    if (Int(*logs[n].args, "LevelId") == level && Int(*logs[n].args, "InnerLevelId") == group)
                        ++lv.hintVideos;
                    break;
                }
            }
        }
    }

    Json funnel = Json::array(), difficulty = Json::array(), items = Json::array(), ads = Json::array();
    int totalVideos = 0, totalWins = 0;
    for (auto it = levels.begin(); it != levels.end(); ++it) {
        const int level = it->first;
        const LevelAgg& lv = it->second;
        const auto next = levels.find(level + 1);
        // The share of players who started this level but are missing from the next one's count:
        // 40 and then 30 give 0.25. It stays null when nobody started here or the next level has
        // no data, and turns negative if the next level has more players.
        Json drop = nullptr;
        if (!lv.started.empty() && next != levels.end())
            drop = 1.0 - static_cast<double>(next->second.started.size()) / static_cast<double>(lv.started.size());
        funnel.push_back({{"level", level},
                          {"started", lv.started.size()},
                          {"won", lv.won.size()},
                          {"lost", lv.lost.size()},
                          {"revived", lv.revived.size()},
                          {"retried", lv.retried.size()},
                          {"left", lv.left.size()},
                          {"starts", lv.starts},
                          {"wins", lv.wins},
                          {"losses", lv.losses},
                          {"revives", lv.revives},
                          {"retries", lv.retries},
                          {"leaves", lv.leaves},
                          {"dropToNext", drop}});
        const int finds = lv.hits;
        // Hints and their videos come from different streams, so the split is bounded to add up to
        // hints: 5 hints and 2 videos give 2 and 3, while 3 hints and 4 videos give 3 and 0.
        Json row{{"level", level},
                 {"mapItems", lv.mapItems > 0 ? Json(lv.mapItems) : Json(nullptr)},
                 {"starts", lv.starts},
                 {"wins", lv.wins},
                 {"lossRate", Ratio(lv.losses, lv.starts)},
                 {"lossesPerPlayer", Ratio(lv.losses, static_cast<double>(lv.started.size()))},
                 {"timeToWin", Spread(lv.winSeconds)},
                 {"finds", finds},
                 {"misses", lv.misses},
                 {"missesPerFind", Ratio(lv.misses, finds)},
                 {"hints", lv.hints},
                 {"hintsByVideo", std::min(lv.hintVideos, lv.hints)},
                 {"hintsByCoins", std::max(0, lv.hints - lv.hintVideos)},
                 {"heartsAtWin", Spread(lv.heartsAtWin)},
                 {"outliers", Json::array()},
                 {"hard", false}};
        difficulty.push_back(std::move(row));
        for (const auto& [key, item] : lv.items) {
            items.push_back({{"level", level},
                             {"item", std::to_string(key.first) + "-" + std::to_string(key.second)},
                             {"group", key.first},
                             {"index", key.second},
                             {"found", item.found},
                             {"players", item.players.size()},
                             {"playerShare", Ratio(static_cast<double>(item.players.size()),
                                                   static_cast<double>(lv.started.size()))},
                             {"seconds", Spread(item.seconds)},
                             {"rank", Spread(item.rank)},
                             {"targeted", item.targeted}});
        }
        // Wins from the event stream, where each win is one menu event.
        const int wins = lv.wins;
        totalVideos += lv.videos;
        totalWins += wins;
        // Interstitials are null rather than 0 because they are not counted here.
        ads.push_back({{"level", level},
                       {"wins", wins},
                       {"rewarded", lv.videos},
                       {"rewardedPerWin", Ratio(lv.videos, wins)},
                       {"reviveVideos", lv.reviveVideos},
                       {"inPlayVideos", lv.playVideos},
                       {"afterWinVideos", lv.boxVideos},
                       {"interstitials", nullptr}});
    }
    // Builds the reader MarkOutliers calls on each row. sub names a member of a Spread, which may
    // be null, so the object test comes before the lookup.
    const auto number = [](const char* key, const char* sub) {
        return [key, sub](const Json& row) -> std::optional<double> {
            if (sub && !row[key].is_object()) return std::nullopt;
            const Json& v = sub ? row[key][sub] : row[key];
            return v.is_number() ? std::optional<double>(v.get<double>()) : std::nullopt;
        };
    };
    // Runs once the rows are complete. The gaps are in each figure's own unit: 5 seconds, 0.2
    // misses per find, 0.1 of loss rate and half a loss per player.
    MarkOutliers(difficulty, "timeToWin", 5.0, number("timeToWin", "median"));
    MarkOutliers(difficulty, "missesPerFind", 0.2, number("missesPerFind", nullptr));
    MarkOutliers(difficulty, "lossRate", 0.1, number("lossRate", nullptr));
    MarkOutliers(difficulty, "lossesPerPlayer", 0.5, number("lossesPerPlayer", nullptr));
    // Hard: players lose it, or miss in it, far more than in the other levels.
    for (auto& row : difficulty) {
        // A long time to win alone does not make a level hard.
        const Json& out = row["outliers"];
        row["hard"] = std::any_of(out.begin(), out.end(), [](const Json& f) {
            return f == "lossRate" || f == "lossesPerPlayer" || f == "missesPerFind";
        });
    }

    Json days = Json::array();
    for (const auto& [day, perDay] : startsPerDay)
        days.push_back({{"day", day}, {"starts", perDay.first}, {"players", perDay.second.size()}});
    // Returns: a player's first login day is day 0; only players whose day 1 (or 2) has
    // already begun by the last login in the data count as eligible.
    std::string lastDay;
    for (const auto& [device, set] : loginDays)
        if (!set.empty()) lastDay = std::max(lastDay, *set.rbegin());
    const auto returns = [&](int offset) {
        int eligible = 0, returned = 0;
        for (const auto& [device, set] : loginDays) {
            if (set.empty()) continue;
            // Going through seconds carries the day over month and year ends: a first login on
            // 2024-05-31 has day 1 on 2024-06-01.
            const std::string target = DayOf(ParseRecordTime(*set.begin() + " 0:0:0") + offset * 86400);
            if (target > lastDay) continue;
            ++eligible;
            // Only a login on exactly that day counts; a player who comes back on day 3 is in
            // neither figure.
            if (set.contains(target)) ++returned;
        }
        return Json{{"eligible", eligible}, {"returned", returned}, {"rate", Ratio(returned, eligible)}};
    };

    Json starsJson = Json::object();
    // Scores outside 1 to 5 do not appear here, though evaluations includes them.
    for (int s = 1; s <= 5; ++s) starsJson[std::to_string(s)] = stars.contains(s) ? stars[s] : 0;
    Json latest = Json::array();
    // Feedback was collected in record order, so walking it backwards gives the newest first.
    for (auto it = feedback.rbegin(); it != feedback.rend() && latest.size() < kLatestFeedback; ++it)
        latest.push_back(*it);

    Json out;
    out["records"] = counted;
    // The id of the last record passed in, even if its body was not counted.
    out["lastId"] = records.empty() ? 0 : records.back().id;
    // The streams identify players differently, by deviceNo and by UserId, so the counts are
    // reported apart.
    out["players"] = {{"eventStream", eventPlayers.size()}, {"gameLog", logPlayers.size()}};
    out["funnel"] = std::move(funnel);
    out["difficulty"] = std::move(difficulty);
    out["items"] = std::move(items);
    out["sessions"] = {{"startsPerDay", std::move(days)},
                       {"players", loginDays.size()},
                       {"day1", returns(1)},
                       {"day2", returns(2)}};
    // The overall ratio is taken from the totals, not averaged over levels: 1 video for 1 win and
    // 1 for 9 wins give 2 / 10 = 0.2.
    out["ads"] = {{"perLevel", std::move(ads)},
                  {"rewarded", totalVideos},
                  {"wins", totalWins},
                  {"rewardedPerWin", Ratio(totalVideos, totalWins)},
                  {"interstitials", nullptr}};
    out["ratings"] = {{"stars", std::move(starsJson)},
                      {"evaluations", evaluations},
                      {"ratingRecords", ratingRecords},
                      {"feedback", std::move(latest)}};
    return out;
}

}  // namespace sk::devserver
