#pragma once
// A development server on a free loopback port, with its own database and content root.
#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "dev_server.h"
#include "scratch_postgres.h"

namespace sk::devserver::test {

using Json = nlohmann::ordered_json;

class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "sk-devserver-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::filesystem::path path;
};

inline void WriteFile(const std::filesystem::path& file, const std::string& bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

enum class Backend { Sqlite, Postgres };

inline const char* BackendName(Backend b) { return b == Backend::Sqlite ? "SQLite" : "PostgreSQL"; }

// The backends every store and server test runs on.
inline const std::vector<Backend> kBackends = {Backend::Sqlite, Backend::Postgres};

// One throw-away cluster per test program, started on first use and stopped at exit.
inline ScratchPostgres& SharedPostgres() {
    static ScratchPostgres cluster(ScratchPostgresSettings{.durable = false});
    return cluster;
}

class ServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(ContentDir());
        if (StoreBackend() == Backend::Postgres) {
            ScratchPostgres& cluster = SharedPostgres();
            // setup installs PostgreSQL: a cluster that does not start is a failure, not a skip.
            ASSERT_TRUE(cluster.Ok()) << "the PostgreSQL test cluster did not start: " << cluster.Error();
            database = cluster.NewDatabase();
        }
        StartServer();
    }
    void TearDown() override { StopServer(); }

    [[nodiscard]] std::filesystem::path ContentDir() const { return dir.path / "content"; }
    [[nodiscard]] std::filesystem::path DbFile() const { return dir.path / "records.sqlite3"; }
    [[nodiscard]] virtual Backend StoreBackend() const { return Backend::Sqlite; }
    // The --db value of this test's store: the SQLite file or its own PostgreSQL database.
    [[nodiscard]] std::string DbLocation() const {
        return StoreBackend() == Backend::Sqlite ? DbFile().string() : database;
    }

    [[nodiscard]] Options BaseOptions() const {
        Options o;
        o.port = 0;
        o.db = DbLocation();
        o.contentDir = ContentDir();
        o.quiet = true;
        return o;
    }

    void StartServer() { StartServer(BaseOptions()); }
    void StartServer(Options options) {
        StopServer();
        server = std::make_unique<DevServer>(std::move(options));
        runner = std::thread([this] { server->Run(); });
    }
    void StopServer() {
        if (!server) return;
        server->Stop();
        runner.join();
        server.reset();
    }

    // Sends targets exactly as written, so escapes such as %2e%2e reach the server.
    [[nodiscard]] httplib::Client Client() const {
        httplib::Client client("127.0.0.1", server->Port());
        client.set_url_encode(false);
        client.set_connection_timeout(5);
        client.set_read_timeout(5);
        return client;
    }

    [[nodiscard]] int Post(const std::string& path, const std::string& body,
                           const char* contentType = "application/json;utf-8") const {
        auto res = Client().Post(path.c_str(), body, contentType);
        return res ? res->status : -1;
    }

    // The records API's reply, failing the test when it is not a 200 JSON object.
    [[nodiscard]] Json Api(const std::string& target) const {
        auto res = Client().Get(target.c_str());
        if (!res) {
            ADD_FAILURE() << "no reply to " << target;
            return Json::object();
        }
        EXPECT_EQ(res->status, 200) << target << ": " << res->body;
        return Json::parse(res->body);
    }

    TempDir dir;
    std::string database;  // PostgreSQL address when the backend is PostgreSQL
    std::unique_ptr<DevServer> server;
    std::thread runner;
};

// A server fixture run once per backend: TEST_P(Fixture, ...) and
// INSTANTIATE_TEST_SUITE_P(Backends, Fixture, ::testing::ValuesIn(kBackends), BackendTestName).
template <class Base = ServerTest>
class OnEachBackend : public Base, public ::testing::WithParamInterface<Backend> {
protected:
    [[nodiscard]] Backend StoreBackend() const override { return this->GetParam(); }
};

inline std::string BackendTestName(const ::testing::TestParamInfo<Backend>& info) { return BackendName(info.param); }

}  // namespace sk::devserver::test
