/*
 * Keeps a registration token on disk and turns JSON files dropped into an inbox folder into push
 * messages. The constructor creates the inbox, settles the token and schedules its announcement.
 * After that Pump paces Scan, which lists the waiting files and gives each to Consume; Consume
 * parses it, moves it out of the inbox and raises MessageReceived if it was valid. A file that
 * cannot be moved is remembered by name in stuck_, which keeps later scans from delivering it
 * again.
 */
#include "platform/sim/push_messaging.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/json_limits.h"

namespace sk::sim {
namespace fs = std::filesystem;
using nlohmann::json;

namespace {
constexpr double kScanIntervalSeconds = 0.5;
constexpr std::uintmax_t kMaxPushFileBytes = 1 << 20;  // 1 MiB; a real push payload is a few KiB

// A missing key is a success and leaves `out` as it was. `where` is put before the key in the
// error, as in "notification.title must be a string".
bool ReadText(const json& obj, const char* key, std::string& out, std::string& error, const std::string& where) {
    auto it = obj.find(key);
    if (it == obj.end()) return true;
    if (!it->is_string()) {
        error = where + key + " must be a string";
        return false;
    }
    out = it->get<std::string>();
    return true;
}

// Tokens made below have 68 characters, "sim-" and 64 hex digits, well inside 16 to 512. A stored
// file whose line ends in CR LF fails, because it is read in binary and the CR stays in the text.
bool ValidToken(const std::string& t) {
    if (t.size() < 16 || t.size() > 512) return false;
    return std::all_of(t.begin(), t.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
               c == ':';
    });
}
}  // namespace

std::optional<PushMessage> ParsePushMessage(std::string_view jsonText, std::string& error) {
    json root;
    if (std::string why; !ParseJsonLimited(jsonText, root, why)) {
        error = "not valid JSON: " + why;
        return std::nullopt;
    }
    if (!root.is_object()) {
        error = "expected an object";
        return std::nullopt;
    }
    PushMessage m;
    // Unknown members are refused rather than skipped, so a misspelt key such as "mesageId" shows
    // up by name in the log instead of as a message with a silent gap.
    for (auto it = root.begin(); it != root.end(); ++it) {
        const std::string& k = it.key();
        if (k != "from" && k != "messageId" && k != "notification" && k != "link" && k != "data") {
            error = "unknown member " + k;
            return std::nullopt;
        }
    }
    if (!ReadText(root, "from", m.from, error, "") || !ReadText(root, "messageId", m.messageId, error, ""))
        return std::nullopt;
    if (auto it = root.find("link"); it != root.end()) {
        if (!it->is_string()) {
            error = "link must be a string";
            return std::nullopt;
        }
        m.link = it->get<std::string>();
    }
    if (auto it = root.find("notification"); it != root.end()) {
        if (!it->is_object()) {
            error = "notification must be an object";
            return std::nullopt;
        }
        PushNotification n;
        for (auto nit = it->begin(); nit != it->end(); ++nit) {
            if (nit.key() != "title" && nit.key() != "body" && nit.key() != "channelId") {
                error = "unknown member notification." + nit.key();
                return std::nullopt;
            }
        }
        if (!ReadText(*it, "title", n.title, error, "notification.") ||
            !ReadText(*it, "body", n.body, error, "notification."))
            return std::nullopt;
        // Looked up separately because ReadText treats a missing key as a success; without this
        // test an absent channelId would be set to an empty text.
        if (it->contains("channelId")) {
            std::string channel;
            if (!ReadText(*it, "channelId", channel, error, "notification.")) return std::nullopt;
            n.channelId = std::move(channel);
        }
        m.notification = std::move(n);
    }
    if (auto it = root.find("data"); it != root.end()) {
        if (!it->is_object()) {
            error = "data must be an object of texts";
            return std::nullopt;
        }
        for (auto dit = it->begin(); dit != it->end(); ++dit) {
            if (!dit->is_string()) {
                error = "data." + dit.key() + " must be a string";
                return std::nullopt;
            }
            m.data.emplace(dit.key(), dit->get<std::string>());
        }
    }
    return m;
}

PushMessaging::PushMessaging(const SimContext& context) : context_(context) {
    std::error_code ec;
    fs::create_directories(InboxDir(), ec);
    if (ec) LogError("PushMessaging: cannot create " + InboxDir().string() + ": " + ec.message());
    LoadOrMakeToken();
    // The task holds `this`, so the object must stay alive and in place until the announcement has
    // run.
    context_.scheduler.After(context_.settings.pushTokenLatencySeconds, [this] { TokenReceived.Raise(token_); });
}

// token_ is set before anything is written, so a failure to store it costs only persistence: this
// run keeps its token and the next has to make another.
void PushMessaging::LoadOrMakeToken() {
    const fs::path path = context_.dataDir / "sim" / "push_token";
    std::error_code ec;
    if (fs::exists(path, ec)) {
        std::ifstream in(path, std::ios::binary);
        std::string t;
        std::getline(in, t);
        if (ValidToken(t)) {
            token_ = std::move(t);
            return;
        }
        LogError("PushMessaging: the stored push token in " + path.string() + " is unreadable; a new one is made");
    }
    // Drawn from its own source: a token that exists on one run and not the next
    // must not shift the shared stream, or the same seed would not repeat a run.
    // The clock makes tokens differ between installs, as real ones do.
    Random tokenRandom(static_cast<uint64_t>(GetClock().NowUnixMs()) ^ 0x5eed'70c3'11ab'5eedull);
    static constexpr char kHex[] = "0123456789abcdef";
    token_ = "sim-";
    for (int i = 0; i < 64; ++i) token_ += kHex[tokenRandom.Range(0, 16)];
    fs::create_directories(path.parent_path(), ec);
    // Written beside and renamed into place, so a crash leaves the old token or the new one.
    const fs::path tmp = path.string() + ".tmp";
    {
        // The inner block closes the file before the rename, which some systems refuse for an open
        // file.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << token_ << '\n';
        // Flushed before the test so that a full disk is noticed here; otherwise the buffered text
        // might fail only at closing, and an incomplete file would be renamed into place.
        out.flush();
        if (!out) {
            LogError("PushMessaging: cannot store the push token in " + path.string());
            return;
        }
    }
    fs::rename(tmp, path, ec);
    if (ec) LogError("PushMessaging: cannot store the push token in " + path.string() + ": " + ec.message());
}

void PushMessaging::Pump(float dtSeconds) {
    if (dtSeconds > 0) sinceScan_ += dtSeconds;
    // The first call scans whatever its dt. Later ones wait for the interval, with a small slack
    // for frame times that do not add up exactly: at 0.1 s a frame, every fifth call scans.
    if (scanned_ && sinceScan_ + 1e-6 < kScanIntervalSeconds) return;
    scanned_ = true;
    // Reset to zero rather than reduced by the interval, so a long frame leads to one scan and not
    // several. It is reset even when Scan finds no listener, so a new subscriber may wait up to
    // one interval.
    sinceScan_ = 0;
    Scan();
}

void PushMessaging::Scan() {
    // As a device's push service does, messages wait until the app listens: those already in
    // the inbox at start reach the game once it has subscribed, not before.
    if (MessageReceived.SubscriberCount() == 0) return;
    std::error_code ec;
    // Names are collected first because Consume moves files and creates subfolders in this same
    // folder, which must not happen while it is being iterated. A listing error ends the loop and
    // keeps the names found so far.
    std::vector<fs::path> files;
    for (fs::directory_iterator it(InboxDir(), ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        if (p.extension() != ".json") continue;
        if (stuck_.count(p.filename().string())) continue;
        files.push_back(p);
    }
    // Names compare as text, so "10.json" is delivered before "2.json"; number files with leading
    // zeros where order matters.
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) Consume(f);
}

void PushMessaging::Consume(const fs::path& file) {
    std::error_code ec;
    std::string error;
    std::optional<PushMessage> message;
    // A folder or other special entry named like a push file ends up here and is moved to bad, so
    // it is not reported again at each scan.
    if (!fs::is_regular_file(file, ec)) {
        error = "not a regular file";
    } else if (fs::file_size(file, ec) > kMaxPushFileBytes) {
        error = "larger than 1 MiB";
    } else {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        // A file that could not be opened has failed without reaching its end, which tells it
        // apart from one read to the end.
        if (!in && !in.eof()) {
            error = "cannot be read";
        } else {
            message = ParsePushMessage(text.str(), error);
        }
    }
    if (!message) {
        LogError("PushMessaging: push file " + file.filename().string() + " is malformed (" + error +
                 "); moved to push/bad/");
        MoveAside(file, "bad");
        return;
    }
    // Moved before the message is raised, so a handler that crashes the game does not receive the
    // same file again at the next start.
    MoveAside(file, "done");
    MessageReceived.Raise(*message);
}

void PushMessaging::MoveAside(const fs::path& file, const char* subdir) {
    std::error_code ec;
    const fs::path dir = InboxDir() / subdir;
    fs::create_directories(dir, ec);
    const std::string stem = file.stem().string();
    fs::path target = dir / file.filename();
    // A second a.json becomes a.1.json and a third a.2.json, so earlier files are kept where a
    // rename might replace them. is_symlink is asked as well because exists is false for a link
    // whose target is gone.
    for (int n = 1; fs::exists(target, ec) || fs::is_symlink(target, ec); ++n)
        target = dir / (stem + "." + std::to_string(n) + ".json");
    fs::rename(file, target, ec);
    if (ec) {
        LogError("PushMessaging: cannot move push file " + file.filename().string() + " to push/" + subdir +
                 "/: " + ec.message() + "; it will not be read again");
        // Kept by name and only in memory: a new file of the same name is ignored for the rest of
        // this run, and the next run reads it again.
        stuck_.insert(file.filename().string());
    }
}

}  // namespace sk::sim
