// Requests made to break the server: nested bodies, huge listings, foreign Host names and
// clients that never finish their headers.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "record_store.h"
#include "server_fixture.h"

namespace sk::devserver::test {
namespace {

class DevServerHostile : public ServerTest {};

std::string Nested(int depth) { return std::string(static_cast<size_t>(depth), '[') + std::string(static_cast<size_t>(depth), ']'); }

TEST_F(DevServerHostile, DeepBodiesAreRefusedAndAStoredOneIsShownWithoutCrashing) {
    EXPECT_EQ(Post("/log", Nested(60000)), 400);
    EXPECT_EQ(Api("/api/health")["records"], 0);
    EXPECT_EQ(Post("/log", Nested(64)), 200);

    // One stored by an older server, that did not check depth.
    StopServer();
    {
        RecordStore store(DbFile());
        NewRecord r;
        r.path = "/log";
        r.kind = "log";
        r.body = Nested(60000);
        r.isJson = true;
        (void)store.Insert(r);
    }
    StartServer();
    const Json list = Api("/api/records");
    ASSERT_EQ(list["records"].size(), 2u);
    EXPECT_TRUE(list["records"][1]["json"].is_null());
    EXPECT_EQ(Api("/api/records/2")["body"].get<std::string>().size(), 120000u);
    auto page = Client().Get("/record/2");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    auto index = Client().Get("/");
    ASSERT_TRUE(index);
    EXPECT_EQ(index->status, 200);
}

TEST_F(DevServerHostile, AListingOfLargeRecordsIsBoundedAndLinksToEachWholeRecord) {
    const std::string big(1024 * 1024, 'x');
    for (int i = 0; i < 8; ++i) ASSERT_EQ(Post("/log", big, "text/plain"), 200);
    auto res = Client().Get("/api/records?limit=100");
    ASSERT_TRUE(res);
    EXPECT_LT(res->body.size(), 1024u * 1024u);  // 8 MiB stored
    const Json reply = Json::parse(res->body);
    ASSERT_EQ(reply["records"].size(), 8u);
    for (const Json& r : reply["records"]) {
        EXPECT_EQ(r["body"].get<std::string>().size(), static_cast<size_t>(kListedBodyBytes));
        EXPECT_TRUE(r["bodyTruncated"].get<bool>());
        EXPECT_EQ(r["bodyBytes"], big.size());
    }
    EXPECT_EQ(Api(reply["records"][0]["href"].get<std::string>())["body"], big);
    auto page = Client().Get("/record/1");
    ASSERT_TRUE(page);
    EXPECT_LT(page->body.size(), 300u * 1024u);
    EXPECT_NE(page->body.find("href=\"/api/records/1\""), std::string::npos);
}

TEST_F(DevServerHostile, OnlyLoopbackNamesAndAddressesAreAnswered) {
    const struct {
        std::string host;
        int status;
    } cases[] = {
        {"127.0.0.1:" + std::to_string(server->Port()), 200},
        {"localhost:" + std::to_string(server->Port()), 200},
        {"LOCALHOST.", 200},
        {"[::1]:8787", 200},
        {"attacker.example:" + std::to_string(server->Port()), 421},
        {"localhost.attacker.example", 421},
        {"", 200},  // no header at all: not a browser's request
    };
    for (const auto& c : cases) {
        httplib::Headers headers;
        if (!c.host.empty()) headers.emplace("Host", c.host);
        auto res = Client().Get("/api/records", headers);
        ASSERT_TRUE(res) << c.host;
        EXPECT_EQ(res->status, c.status) << c.host;
    }
}

TEST_F(DevServerHostile, ClientsThatNeverFinishTheirHeadersDoNotStopTheServer) {
    std::vector<int> socks;
    for (int i = 0; i < 24; ++i) {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(server->Port()));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        const std::string partial = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Drip: ";
        ASSERT_EQ(write(fd, partial.data(), partial.size()), static_cast<ssize_t>(partial.size()));
        socks.push_back(fd);
    }
    httplib::Client client = Client();
    client.set_read_timeout(2);
    auto res = client.Get("/api/health");
    EXPECT_TRUE(res) << "no answer while slow clients hold connections";
    if (res) {
        EXPECT_EQ(res->status, 200);
    }
    for (int fd : socks) close(fd);
}

}  // namespace
}  // namespace sk::devserver::test
