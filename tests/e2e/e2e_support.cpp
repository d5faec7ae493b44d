/*
 * Starts the real game and development server as child processes, for tests that judge them by
 * output, exit status and the files they leave. Each child goes through one spawn helper; its pid
 * is then polled or killed, and reaped once by the object that owns it. The server's port comes
 * from its first output line and is written into a settings file that the game is started with, so
 * the server has to be up first. Game output goes to files in the test's temporary directory,
 * which can be read while the game still runs.
 */
#include "e2e_support.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include <httplib.h>
#include <sqlite3.h>

extern char** environ;

namespace e2e {
namespace {

// Returns the child's pid, or -1 when it could not be started. A negative descriptor leaves that
// stream shared with the test process, as the server's error output is.
pid_t Spawn(const std::string& exe, const std::vector<std::string>& args, int outFd, int errFd) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (outFd >= 0) posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
    if (errFd >= 0) posix_spawn_file_actions_adddup2(&actions, errFd, STDERR_FILENO);
    std::vector<std::string> all{exe};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers lead into the strings of `all`, which must not change or go away before the
    // spawn call has returned.
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

}  // namespace

std::string SeeklingPath() { return std::string(SK_BINARY_DIR) + "/seekling"; }
std::string DevServerPath() { return std::string(SK_BINARY_DIR) + "/tools/devserver/seekling-devserver"; }

// Names the first thing missing, or returns an empty string when runs are possible. One scene file
// stands for the whole content tree, so a partly built tree can still pass.
std::string MissingForRuns() {
    for (const std::string& exe : {SeeklingPath(), DevServerPath()})
        if (access(exe.c_str(), X_OK) != 0) return "not built: " + exe;
    if (!std::filesystem::exists(std::string(SK_BINARY_DIR) + "/content/Scenes/LoadScene.scene"))
        return "content not built: build the content target";
    return "";
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Counts matches that do not overlap: "aa" is found twice in "aaaa", as the search resumes after
// each match. `part` must not be empty, or the search would never move on.
int CountOf(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

TempDir::TempDir() {
    // The process id and a random number keep apart test processes that run at the same time.
    std::random_device rd;
    path = std::filesystem::temp_directory_path() / ("seekling-e2e-" + std::to_string(getpid()) + "-" + std::to_string(rd()));
    std::filesystem::create_directories(path);
}

TempDir::~TempDir() {
    // With an error code a failed removal is ignored instead of throwing out of a destructor.
    // Links are removed as links, so the built content that a mirror points to stays.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

std::filesystem::path BuiltContent() { return std::filesystem::path(SK_BINARY_DIR) / "content"; }

// `skip` is asked first and wins over `copy`. Files that are copied can be edited by a test; a
// write through either kind of link would change the built content itself.
void MirrorContent(const std::filesystem::path& dest, const std::function<bool(const std::string&)>& skip,
                   const std::function<bool(const std::string&)>& copy, bool hardLinks) {
    const std::filesystem::path root = BuiltContent();
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
        if (!e.is_regular_file()) continue;
        const std::string rel = std::filesystem::relative(e.path(), root).generic_string();
        if (skip && skip(rel)) continue;
        const std::filesystem::path to = dest / rel;
        std::filesystem::create_directories(to.parent_path());
        // A hard link cannot cross file systems, so its failure is caught here and answered with a
        // copy. The other calls throw on failure.
        std::error_code ec;
        if (copy && copy(rel))
            std::filesystem::copy_file(e.path(), to);
        else if (!hardLinks)
            std::filesystem::create_symlink(e.path(), to);
        else if (std::filesystem::create_hard_link(e.path(), to, ec); ec)
            std::filesystem::copy_file(e.path(), to);
    }
}

DevServer::DevServer(const std::filesystem::path& dir, const std::filesystem::path& contentDir, int port) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        error_ = "no pipe";
        return;
    }
    pid_ = Spawn(DevServerPath(),
                 {"--port", std::to_string(port), "--quiet", "--db", (dir / "records.sqlite3").string(), "--content",
                  (contentDir.empty() ? BuiltContent() : contentDir).string()},
                 pipeFds[1], -1);
    // The parent's write end has to go before the read below: while it is open, a server that dies
    // early would never give end of file and the read would block for good.
    close(pipeFds[1]);
    out_ = pipeFds[0];
    if (pid_ < 0) {
        error_ = "could not start " + DevServerPath();
        return;
    }
    // The first line names the address it listens on.
    std::string line;
    char c = 0;
    while (line.size() < 1024 && read(out_, &c, 1) == 1 && c != '\n') line += c;
    const char* at = std::strstr(line.c_str(), "127.0.0.1:");
    if (at) port_ = std::atoi(at + std::strlen("127.0.0.1:"));
    if (port_ <= 0) error_ = "no port in the server's first line: \"" + line + "\"";
}

DevServer::~DevServer() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        // Gives the server about 5 seconds (100 waits of 50 ms) to end by itself. Once the loop
        // has reaped it, the next waitpid returns -1 and not 0, so no kill is sent to a pid that
        // is no longer ours.
        for (int i = 0; i < 100 && waitpid(pid_, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (waitpid(pid_, &status, WNOHANG) == 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
        }
    }
    if (out_ >= 0) close(out_);
}

// Fetches pages of up to 1000 records, each starting from the `next` mark of the one before, until
// a page comes back empty. A failed request or unreadable answer also ends it, with the records
// gathered so far, so a short list may mean an error.
std::vector<Json> DevServer::Records(const std::string& kind, const std::string& event) const {
    std::vector<Json> out;
    httplib::Client client("127.0.0.1", port_);
    client.set_read_timeout(10, 0);
    int after = 0;
    for (;;) {
        httplib::Params params{{"kind", kind}, {"limit", "1000"}, {"after", std::to_string(after)}};
        if (!event.empty()) params.emplace("event", event);
        auto res = client.Get("/api/records", params, httplib::Headers{});
        if (!res || res->status != 200) return out;
        Json page = Json::parse(res->body, nullptr, false);
        if (page.is_discarded() || !page.contains("records") || page["records"].empty()) return out;
        for (auto& r : page["records"]) out.push_back(r);
        after = page.value("next", after);
    }
}

// Waits for the process to be gone, so that a new server can take over its port and database.
// Clearing the pid makes the destructor skip its shutdown; the port number is kept.
void DevServer::Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
}

std::filesystem::path DevServer::WriteSettings(const std::filesystem::path& dir, const Json& extra) const {
    const std::string base = "http://127.0.0.1:" + std::to_string(port_);
    Json s{{"eventServerUrl", base + "/event"}, {"logServerUrl", base + "/log"}, {"geolocationUrl", base + "/geo"},
           {"contentUrl", ""}};
    // Keys in `extra` replace the defaults above, which is how a test sets its own `contentUrl`.
    s.update(extra);
    std::filesystem::path path = dir / "settings.json";
    std::ofstream(path) << s.dump(2);
    return path;
}

Seekling::Seekling(const std::filesystem::path& dir, std::vector<std::string> args) {
    // Numbering the runs lets several share one directory without overwriting each other's output.
    static int runs = 0;
    const std::string stem = "run" + std::to_string(++runs);
    outPath_ = dir / (stem + ".out");
    errPath_ = dir / (stem + ".err");
    int out = open(outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_ = Spawn(SeeklingPath(), args, out, err);
    close(out);
    close(err);
}

Seekling::~Seekling() {
    if (!reaped_) Kill();
}

// Past the limit the game is killed and the result has `timedOut` set and status -1. Death by a
// signal also gives -1, so `timedOut` tells the two apart. A game already reaped returns its
// stored status at once.
RunResult Seekling::Wait(std::chrono::seconds limit) {
    RunResult r;
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!reaped_ && pid_ > 0) {
        int status = 0;
        pid_t got = waitpid(pid_, &status, WNOHANG);
        if (got == pid_) {
            reaped_ = true;
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            break;
        }
        if (std::chrono::steady_clock::now() > end) {
            r.timedOut = true;
            Kill();
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    r.status = status_;
    r.out = ReadFile(outPath_);
    r.err = ReadFile(errPath_);
    return r;
}

bool Seekling::WaitForOutput(const std::function<bool(const std::string&)>& pred, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (pred(ReadFile(outPath_))) return true;
        int status = 0;
        if (pid_ <= 0 || waitpid(pid_, &status, WNOHANG) == pid_) {
            reaped_ = true;
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            // Looks once more after the exit, because the game may have written its last lines
            // between the read above and its end.
            return pred(ReadFile(outPath_));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Does nothing to a game already reaped, whose real exit status is thereby kept.
void Seekling::Kill() {
    if (reaped_ || pid_ <= 0) return;
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    reaped_ = true;
    killed_ = true;
    status_ = -1;
}

bool Seekling::Exited() {
    if (!reaped_ && pid_ > 0) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            reaped_ = true;
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
    }
    // A game ended by Kill does not count as exited; this is about runs that stopped on their own.
    return pid_ <= 0 || (reaped_ && !killed_);
}

RunResult RunSeekling(const std::filesystem::path& dir, std::vector<std::string> args, std::chrono::seconds limit) {
    Seekling s(dir, std::move(args));
    return s.Wait(limit);
}

// Runs the game itself to print its stored preferences, with the output files in a scratch
// directory so that none land in the data directory. Any failure gives a null value.
Json DumpPrefs(const std::filesystem::path& dataDir) {
    TempDir scratch;
    RunResult r = RunSeekling(scratch.path, {"--dump-prefs", "--data-dir", dataDir.string()}, std::chrono::seconds(30));
    if (r.status != 0) return Json();
    Json j = Json::parse(r.out, nullptr, false);
    return j.is_discarded() ? Json() : j;
}

RunResult RunSeeklingMeasured(const std::filesystem::path& dir, std::vector<std::string> args,
                              std::chrono::seconds limit, long& maxRssKb) {
    static int runs = 0;
    const std::string stem = "measured" + std::to_string(++runs);
    const std::filesystem::path outPath = dir / (stem + ".out"), errPath = dir / (stem + ".err");
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const pid_t pid = Spawn(SeeklingPath(), args, out, err);
    close(out);
    close(err);
    RunResult r;
    maxRssKb = 0;
    const auto end = std::chrono::steady_clock::now() + limit;
    while (pid > 0) {
        int status = 0;
        rusage usage{};
        // wait4 reports the usage of this one child, where getrusage would give the largest of all
        // children reaped so far. On Linux the peak is in kilobytes.
        const pid_t got = wait4(pid, &status, WNOHANG, &usage);
        if (got == pid) {
            r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            maxRssKb = usage.ru_maxrss;
            break;
        }
        if (std::chrono::steady_clock::now() > end) {
            r.timedOut = true;
            kill(pid, SIGKILL);
            wait4(pid, &status, 0, &usage);
            maxRssKb = usage.ru_maxrss;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    r.out = ReadFile(outPath);
    r.err = ReadFile(errPath);
    return r;
}

// Returns SQLite's own verdict, "ok" for a sound file, or its problems joined with "; ". Without
// the create flag a missing file is an error rather than a new, empty and therefore sound
// database.
std::string SqliteIntegrity(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    // Read-write, as the game opens it: a write-ahead log left by a killed writer is
    // part of the store and must be replayed to be checked.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::string why = db ? sqlite3_errmsg(db) : "out of memory";
        // A failed open can still hand back a handle that has to be closed, after its message has
        // been copied.
        sqlite3_close(db);
        return "cannot open: " + why;
    }
    sqlite3_busy_timeout(db, 5000);
    std::string verdict;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) != SQLITE_OK) {
        verdict = std::string("cannot check: ") + sqlite3_errmsg(db);
    } else {
        int rc = 0;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(st, 0);
            if (!verdict.empty()) verdict += "; ";
            verdict += text ? reinterpret_cast<const char*>(text) : "(null)";
        }
        if (rc != SQLITE_DONE) verdict += std::string(" [") + sqlite3_errmsg(db) + "]";
    }
    // The statement goes first, since sqlite3_close refuses a connection that still has one.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return verdict;
}

// A skip or failed assertion returns only from this function, so a derived SetUp that calls it
// must check for both before using `server` or `settings`.
void ServerTest::SetUp() {
    if (const std::string why = MissingForRuns(); !why.empty()) GTEST_SKIP() << why;
    server = std::make_unique<DevServer>(dir.path);
    ASSERT_GT(server->port(), 0) << server->error();
    settings = server->WriteSettings(dir.path);
}

std::vector<std::string> ServerTest::Args(const std::string& data, std::vector<std::string> extra) const {
    std::vector<std::string> args{"--headless", "--data-dir", (dir.path / data).string(), "--settings",
                                  settings.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

}  // namespace e2e
