#pragma once
// The real programs as child processes: the development server on a free port, and the
// seekling program with its own data directory and a settings file pointing at that
// server. Every child is stopped by its own process id.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>

namespace e2e {

using Json = nlohmann::json;

[[nodiscard]] std::string SeeklingPath();
[[nodiscard]] std::string DevServerPath();
// Why an end-to-end run cannot start here (the program, the server or the content is not
// built); empty when it can.
[[nodiscard]] std::string MissingForRuns();
[[nodiscard]] std::string ReadFile(const std::filesystem::path& path);
[[nodiscard]] int CountOf(const std::string& text, const std::string& part);
// The built content root.
[[nodiscard]] std::filesystem::path BuiltContent();
// A copy of the built content at `dest` made of symbolic links (or, with `hardLinks`, of hard
// links where the file system allows, copies elsewhere), without the files for which `skip`
// (given the path relative to the root) is true; files for which `copy` is true are real
// copies that a test may change.
void MirrorContent(const std::filesystem::path& dest, const std::function<bool(const std::string&)>& skip,
                   const std::function<bool(const std::string&)>& copy = {}, bool hardLinks = false);

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::filesystem::path path;
};

class DevServer {
public:
    // Starts the server; port() is 0 when it did not come up (see error()). It serves the
    // built content, or `contentDir`, on a free port, or on `port`.
    explicit DevServer(const std::filesystem::path& dir, const std::filesystem::path& contentDir = {}, int port = 0);
    ~DevServer();
    DevServer(const DevServer&) = delete;
    DevServer& operator=(const DevServer&) = delete;

    [[nodiscard]] int port() const { return port_; }
    [[nodiscard]] const std::string& error() const { return error_; }
    // Captured records of a kind (and event, when given), in arrival order.
    [[nodiscard]] std::vector<Json> Records(const std::string& kind, const std::string& event = "") const;
    // Writes a settings file whose servers are this one; bundled content only. Members of
    // `extra` are added or replace those.
    [[nodiscard]] std::filesystem::path WriteSettings(const std::filesystem::path& dir, const Json& extra = Json::object()) const;
    // Stops it at once (SIGKILL), as a crash or a pulled cable would.
    void Kill();

private:
    pid_t pid_ = -1;
    int out_ = -1;
    int port_ = 0;
    std::string error_;
};

struct RunResult {
    int status = -1;        // exit status; -1 when killed or timed out
    bool timedOut = false;
    std::string out, err;
};

// A seekling child with stdout and stderr in files of `dir`.
class Seekling {
public:
    Seekling(const std::filesystem::path& dir, std::vector<std::string> args);
    ~Seekling();
    Seekling(const Seekling&) = delete;
    Seekling& operator=(const Seekling&) = delete;

    // Waits for the exit (at most `limit` of wall time, then kills it).
    RunResult Wait(std::chrono::seconds limit);
    // Polls its stdout until `pred` holds on the text so far; false when it ended first or
    // `limit` passed.
    bool WaitForOutput(const std::function<bool(const std::string&)>& pred, std::chrono::seconds limit);
    void Kill();  // SIGKILL, then reaps it
    // True once it has ended by itself (reaps it then); a killed child is not counted.
    [[nodiscard]] bool Exited();
    [[nodiscard]] std::string Output() const { return ReadFile(outPath_); }

private:
    pid_t pid_ = -1;
    std::filesystem::path outPath_, errPath_;
    int status_ = -1;
    bool reaped_ = false;
    bool killed_ = false;
};

// Runs seekling to its end with the given arguments.
RunResult RunSeekling(const std::filesystem::path& dir, std::vector<std::string> args,
                      std::chrono::seconds limit = std::chrono::seconds(120));
// The stored preferences of a data directory, through --dump-prefs.
Json DumpPrefs(const std::filesystem::path& dataDir);

// RunSeekling, also giving the child's peak resident set (kB, from its own rusage).
RunResult RunSeeklingMeasured(const std::filesystem::path& dir, std::vector<std::string> args,
                              std::chrono::seconds limit, long& maxRssKb);

// What PRAGMA integrity_check says of an SQLite file ("ok" when sound), or why it could
// not be asked.
std::string SqliteIntegrity(const std::filesystem::path& file);

// A test with the development server running in a temporary directory and a settings file
// that points the game at it; skipped where runs cannot start (nothing built).
class ServerTest : public ::testing::Test {
protected:
    void SetUp() override;
    // A headless run on the data directory `data` (under the test's directory) with the
    // server's settings, then `extra`.
    [[nodiscard]] std::vector<std::string> Args(const std::string& data, std::vector<std::string> extra) const;

    TempDir dir;
    std::unique_ptr<DevServer> server;
    std::filesystem::path settings;
};

}  // namespace e2e
