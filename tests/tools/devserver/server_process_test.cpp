// The geolocation reply, the command line, and the program itself stopping on a signal.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "options.h"
#include "server_fixture.h"

// These tests cover the server's edges: the geolocation reply, the parsing of command line
// options, and the built program run as a child process. The first two work inside the test
// process, through the shared fixture or a direct call to ParseArgs. The last one spawns the
// executable, learns its port from the first line it prints, posts one record and sends a signal.
// It then opens the same database with an in-process server to prove that the record outlived the
// child.
extern char** environ;

namespace sk::devserver::test {
namespace {

using DevServerGeo = ServerTest;

TEST_F(DevServerGeo, DefaultReplyHasTheServiceShapeAndTheClientAddress) {
    auto res = Client().Get("/geo");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->get_header_value("Content-Type"), "application/json");
    const Json reply = Json::parse(res->body);
    std::vector<std::string> members;
    for (const auto& [key, value] : reply.items()) {
        members.push_back(key);
        EXPECT_TRUE(value.is_string()) << key;
    }
    // Json is an ordered type that keeps members as they were sent, so this comparison fixes their
    // order as well as their names.
    EXPECT_EQ(members, (std::vector<std::string>{"status", "query", "country", "regionName", "city", "countryCode"}));
    EXPECT_EQ(reply["status"], "success");
    EXPECT_EQ(reply["query"], "127.0.0.1");
    EXPECT_FALSE(reply["country"].get<std::string>().empty());
    EXPECT_EQ(reply["countryCode"].get<std::string>().size(), 2u);
}

TEST_F(DevServerGeo, ConfiguredValuesAreAnswered) {
    Options options = BaseOptions();
    // The initializer follows the field order of GeoReply, which differs from the order in the
    // reply: the address comes last here and second there.
    options.geo = GeoReply{"fail", "Japan", "JP", "Tokyo", "Shibuya", "203.0.113.7"};
    // SetUp has already started a server with default options; StartServer stops and joins that
    // one before it runs the new one.
    StartServer(options);
    const Json reply = Json::parse(Client().Get("/geo")->body);
    EXPECT_EQ(reply.dump(), R"({"status":"fail","query":"203.0.113.7","country":"Japan","regionName":"Tokyo",)"
                            R"("city":"Shibuya","countryCode":"JP"})");
}

struct ArgsCase {
    std::vector<std::string> args;
    // Otherwise a piece of the message that ParseArgs must return.
    std::string error;  // empty: parses
};

TEST(DevServerArgs, ParsesOptionsAndRejectsBadOnes) {
    // Limits are tried from both sides where they matter: 64 connections parse and 65 do not, a
    // batch of 1 parses and 0 or 5001 do not. An option name is not accepted as another option's
    // value, so "--host --port 8080" fails on --host. An empty city is allowed, an empty content
    // directory is not.
    const std::vector<ArgsCase> cases = {
        {{}, ""},
        {{"--host", "0.0.0.0", "--port", "0", "--db", "x.db", "--content", "c", "--max-body", "10", "--quiet"}, ""},
        {{"--geo-country", "Japan", "--geo-city", ""}, ""},
        {{"--port", "65536"}, "--port must be"},
        {{"--port", "-1"}, "--port must be"},
        {{"--port", "80a"}, "--port must be"},
        {{"--max-body", "0"}, "--max-body must be"},
        {{"--db"}, "--db needs a value"},
        {{"--host", "--port", "8080"}, "--host needs a value"},
        {{"--content", ""}, "--content needs a directory"},
        {{"--db", "postgresql://u:p@127.0.0.1:5432/records", "--batch-max", "1", "--batch-window-ms", "0",
          "--max-connections-per-client", "64"},
         ""},
        {{"--batch-max", "0"}, "--batch-max must be"},
        {{"--batch-max", "5001"}, "--batch-max must be"},
        {{"--batch-window-ms", "1001"}, "--batch-window-ms must be"},
        {{"--max-connections-per-client", "0"}, "--max-connections-per-client must be"},
        {{"--max-connections-per-client", "65"}, "--max-connections-per-client must be"},
        {{"--verbose", "1"}, "unknown option \"--verbose\""},
        {{"stray"}, "unexpected argument \"stray\""},
    };
    for (const auto& c : cases) {
        const ParseResult r = ParseArgs(c.args);
        std::string joined;
        // The joined arguments only label a failure, since every case shares the same assertions.
        for (const auto& a : c.args) joined += a + " ";
        if (c.error.empty()) {
            EXPECT_TRUE(r.options.has_value()) << joined << r.error;
        } else {
            EXPECT_FALSE(r.options.has_value()) << joined;
            EXPECT_NE(r.error.find(c.error), std::string::npos) << joined << "-> " << r.error;
        }
    }
    const Options defaults = *ParseArgs({}).options;
    EXPECT_EQ(defaults.host, "127.0.0.1");
    EXPECT_EQ(defaults.port, 8787);
    EXPECT_EQ(defaults.maxBodyBytes, 1024u * 1024u);
    EXPECT_EQ(defaults.db, "seekling-devserver.sqlite3");
    EXPECT_EQ(defaults.maxConnectionsPerClient, 8);
    EXPECT_EQ(defaults.batching.maxRecords, 500);
    const Options set = *ParseArgs({"--port", "0", "--max-body", "10", "--geo-city", "Kyoto"}).options;
    EXPECT_EQ(set.port, 0);
    EXPECT_EQ(set.maxBodyBytes, 10u);
    EXPECT_EQ(set.geo.city, "Kyoto");
    EXPECT_TRUE(ParseArgs({"--port", "1", "--help"}).help);
}

// The real program as a child: it prints its port, serves, and exits 0 on SIGINT or SIGTERM.
class DevServerProgram : public ::testing::TestWithParam<int> {};

TEST_P(DevServerProgram, StopsCleanlyOnSignal) {
    const std::string exe = std::string(SK_BINARY_DIR) + "/tools/devserver/seekling-devserver";
    if (access(exe.c_str(), X_OK) != 0) GTEST_SKIP() << "build the seekling-devserver target first: " << exe;
    TempDir dir;
    std::filesystem::create_directories(dir.path / "content");
    const std::string content = (dir.path / "content").string();
    const std::string db = (dir.path / "db.sqlite3").string();

    int out[2];
    ASSERT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output becomes the write end of the pipe, and the read end is closed
    // there because only the parent reads.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<std::string> args = {exe, "--port", "0", "--db", db, "--content", content};
    std::vector<char*> argv;
    // argv holds pointers into the strings of args, so args must stay alive and unchanged until
    // the spawn. The list has to end with a null pointer.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's copy of the write end closed, fgets sees end of file if the child dies
    // early; otherwise it would wait forever.
    close(out[1]);

    FILE* child = fdopen(out[0], "r");
    char line[512] = {};
    // This blocks until the child has announced its address, which also keeps the test from
    // connecting too soon.
    ASSERT_NE(fgets(line, sizeof line, child), nullptr);
    int port = 0;
    const char* at = std::strstr(line, "127.0.0.1:");
    ASSERT_NE(at, nullptr) << line;
    port = std::atoi(at + 10);
    ASSERT_GT(port, 0) << line;

    httplib::Client client("127.0.0.1", port);
    auto posted = client.Post("/log", "{}", "application/json");
    ASSERT_TRUE(posted);
    EXPECT_EQ(posted->status, 200);
    ASSERT_EQ(fgets(line, sizeof line, child), line);  // one log line per request
    EXPECT_NE(std::string(line).find("POST /log 200"), std::string::npos) << line;
    EXPECT_EQ(std::string(line).find("{}"), std::string::npos) << "bodies are not logged: " << line;

    ASSERT_EQ(kill(pid, GetParam()), 0);
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    pid_t done = 0;
    // With WNOHANG, waitpid returns 0 while the child still runs. Polling against a deadline turns
    // a child that ignores the signal into a failure instead of a hung test.
    while ((done = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (done == 0) {
        // The child is killed and then reaped, so a failed run leaves neither a running server nor
        // a zombie behind.
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        FAIL() << "did not stop within 10 s";
    }
    fclose(child);
    // A process ended by the signal's default action would not count as exited, so this shows that
    // the program handled the signal and returned by itself. The exit status has a meaning only
    // once this holds.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    // The record posted before the stop is in the file for the next run.
    Options options;
    options.port = 0;
    options.db = db;
    options.contentDir = content;
    options.quiet = true;
    DevServer again(options);
    std::thread run([&] { again.Run(); });
    auto res = httplib::Client("127.0.0.1", again.Port()).Get("/api/health");
    again.Stop();
    run.join();
    // The reply is checked only after the join: an assertion that returned earlier would destroy a
    // joinable thread and terminate the whole test program.
    ASSERT_TRUE(res);
    EXPECT_EQ(Json::parse(res->body)["records"], 1);
}

// The lambda names the runs after their signals, so a failure shows which of the two was sent.
INSTANTIATE_TEST_SUITE_P(Signals, DevServerProgram, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto& info) { return info.param == SIGINT ? "SIGINT" : "SIGTERM"; });

}  // namespace
}  // namespace sk::devserver::test
