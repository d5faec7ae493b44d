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

#include "dev_server.h"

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

class ServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(ContentDir());
        StartServer();
    }
    void TearDown() override { StopServer(); }

    [[nodiscard]] std::filesystem::path ContentDir() const { return dir.path / "content"; }
    [[nodiscard]] std::filesystem::path DbFile() const { return dir.path / "records.sqlite3"; }

    [[nodiscard]] Options BaseOptions() const {
        Options o;
        o.port = 0;
        o.dbFile = DbFile();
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
    std::unique_ptr<DevServer> server;
    std::thread runner;
};

}  // namespace sk::devserver::test
