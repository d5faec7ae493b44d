// Requests made to break the server: nested bodies, huge listings, foreign Host names and
// clients that never finish their headers.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "record_store.h"
#include "server_fixture.h"

namespace sk::devserver::test {
namespace {

class DevServerHostile : public OnEachBackend<> {};

std::string Nested(int depth) { return std::string(static_cast<size_t>(depth), '[') + std::string(static_cast<size_t>(depth), ']'); }

TEST_P(DevServerHostile, DeepBodiesAreRefusedAndAStoredOneIsShownWithoutCrashing) {
    EXPECT_EQ(Post("/log", Nested(60000)), 400);
    EXPECT_EQ(Api("/api/health")["records"], 0);
    EXPECT_EQ(Post("/log", Nested(64)), 200);

    // One stored by an older server, that did not check depth.
    StopServer();
    {
        const auto store = OpenRecordStore(DbLocation());
        NewRecord r;
        r.path = "/log";
        r.kind = "log";
        r.body = Nested(60000);
        r.isJson = true;
        (void)store->Insert(r);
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

TEST_P(DevServerHostile, AListingOfLargeRecordsIsBoundedAndLinksToEachWholeRecord) {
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

TEST_P(DevServerHostile, OnlyLoopbackNamesAndAddressesAreAnswered) {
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

INSTANTIATE_TEST_SUITE_P(Backends, DevServerHostile, ::testing::ValuesIn(kBackends), BackendTestName);

// A TCP connection to the server from the loopback address `from` (127.0.0.2 is loopback too).
int ConnectFrom(const char* from, int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from, &local.sin_addr);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

using Deadline = std::chrono::steady_clock::time_point;

// The status of the reply that arrives on `fd` by `deadline`; -1 when none does.
int StatusOn(int fd, Deadline deadline) {
    std::string got;
    while (got.find("\r\n") == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(std::max<std::int64_t>(0, left.count()))) <= 0) return -1;
        char buffer[512];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) return -1;
        got.append(buffer, static_cast<size_t>(n));
    }
    return got.rfind("HTTP/1.1 ", 0) == 0 ? std::atoi(got.c_str() + 9) : -1;
}

// A whole GET from `from`; its reply's status, -1 when none came within 3 s.
int GetFrom(const char* from, int port, const std::string& target) {
    const int fd = ConnectFrom(from, port);
    if (fd < 0) return -1;
    const std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    const int status =
        write(fd, request.data(), request.size()) == static_cast<ssize_t>(request.size())
            ? StatusOn(fd, std::chrono::steady_clock::now() + std::chrono::seconds(3))
            : -1;
    close(fd);
    return status;
}

// Connections that send the start of a request and then one header byte a second, for ever.
class DripClients {
public:
    DripClients(const char* from, int port, int count) {
        for (int i = 0; i < count; ++i) {
            const int fd = ConnectFrom(from, port);
            const std::string partial = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Drip: ";
            if (fd >= 0 && write(fd, partial.data(), partial.size()) == static_cast<ssize_t>(partial.size())) {
                fds.push_back(fd);
            }
        }
        dripper = std::thread([this] {
            std::unique_lock lock(mutex);
            while (!stop.wait_for(lock, std::chrono::seconds(1), [this] { return done; })) {
                for (int fd : fds) (void)send(fd, "a", 1, MSG_NOSIGNAL);
            }
        });
    }
    ~DripClients() { Close(); }
    void Close() {
        {
            std::lock_guard lock(mutex);
            if (done) return;
            done = true;
        }
        stop.notify_all();
        dripper.join();
        for (int fd : fds) close(fd);
    }
    std::vector<int> fds;

private:
    std::mutex mutex;
    std::condition_variable stop;
    bool done = false;
    std::thread dripper;
};

using DevServerConnections = ServerTest;

TEST_F(DevServerConnections, OneAddressHoldsAtMostItsBoundAndOthersAreServed) {
    const int bound = server->Settings().maxConnectionsPerClient;
    ASSERT_EQ(bound, 8);
    // Twice the bound from one address: the first `bound` are held, the rest are answered 503 at once.
    DripClients slow("127.0.0.1", server->Port(), 2 * bound);
    ASSERT_EQ(slow.fds.size(), static_cast<size_t>(2 * bound));
    int refused = 0;
    const Deadline answered = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    for (int fd : slow.fds) refused += StatusOn(fd, answered) == 503 ? 1 : 0;
    EXPECT_EQ(refused, bound);

    // A complete request from the same address is refused too while the slow ones hold on...
    EXPECT_EQ(GetFrom("127.0.0.1", server->Port(), "/api/health"), 503);
    // ...but another address is served as if nothing happened.
    EXPECT_EQ(GetFrom("127.0.0.2", server->Port(), "/api/health"), 200);
    EXPECT_EQ(Post("/log", "{}"), 503);  // the fixture's own client is 127.0.0.1 as well

    // Once the slow ones are gone the address is served again.
    slow.Close();
    int status = -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((status = GetFrom("127.0.0.1", server->Port(), "/api/health")) != 200 &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(status, 200);
}

TEST_F(DevServerConnections, TheBoundIsASetting) {
    Options options = BaseOptions();
    options.maxConnectionsPerClient = 2;
    StartServer(options);
    DripClients slow("127.0.0.1", server->Port(), 2);
    ASSERT_EQ(slow.fds.size(), 2u);
    int status = -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((status = GetFrom("127.0.0.1", server->Port(), "/api/health")) != 503 &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(status, 503) << server->Port();
    EXPECT_EQ(GetFrom("127.0.0.2", server->Port(), "/api/health"), 200);
}

TEST_F(DevServerConnections, ClientsThatNeverFinishTheirHeadersDoNotStopTheServer) {
    // Sixteen dripping connections from each of three addresses: eight of each are held.
    std::vector<std::unique_ptr<DripClients>> slow;
    for (const char* from : {"127.0.0.1", "127.0.0.3", "127.0.0.4"}) {
        slow.push_back(std::make_unique<DripClients>(from, server->Port(), 16));
    }
    EXPECT_EQ(GetFrom("127.0.0.2", server->Port(), "/api/health"), 200) << "no answer while slow clients hold connections";
}

}  // namespace
}  // namespace sk::devserver::test
