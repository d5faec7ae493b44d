// Every server the game talks to (events, log, geolocation; content is bundled) pointed
// at a loopback server that misbehaves in one way: not there, slow, failing, talking
// nonsense, or sending a body that never ends. The game must play on as if nothing
// happened: no crash, no stall, memory bounded, no failure notice to the player.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <iostream>
#include <mutex>
#include <thread>

#include "e2e_support.h"

namespace e2e {
namespace {

// Plays the same two levels twice, first against the healthy development server and then against a
// loopback server with one fault, and compares the game's output and peak memory. The faulty
// server accepts on one thread and answers each connection on its own; the threads share a stop
// flag, which their waits poll, and a list of requested paths under a mutex. That list later
// proves that each service really ran into the fault.
enum class Fault { Down, Slow, Error500, Garbage, EndlessBody };

// Also supplies the test name suffixes, so each text has to be unique and made of characters
// GoogleTest accepts there.
const char* Name(Fault f) {
    switch (f) {
        case Fault::Down: return "Down";
        case Fault::Slow: return "Slow";
        case Fault::Error500: return "Error500";
        case Fault::Garbage: return "Garbage";
        case Fault::EndlessBody: return "EndlessBody";
    }
    return "?";
}

// True once the kernel has taken every byte, false on a stop or a send error. A poll that times
// out after 100 ms goes back to the stop check.
bool SendAll(int fd, const char* data, size_t size, const std::atomic<bool>& stop) {
    while (size > 0) {
        pollfd p{fd, POLLOUT, 0};
        if (stop) return false;
        if (poll(&p, 1, 100) <= 0) continue;
        // Without MSG_NOSIGNAL, a client that hangs up would raise SIGPIPE and end the whole test
        // process. A send may also take only part of the data, hence the advance below.
        const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// One fault on a loopback port, one thread per connection; the paths asked for are kept.
class FaultServer {
public:
    explicit FaultServer(Fault fault) : fault_(fault) {
        listen_ = socket(AF_INET, SOCK_STREAM, 0);
        // The zeroed address leaves the port at 0, so bind picks a free one and getsockname reads
        // it back.
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (listen_ < 0 || bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len) != 0 || listen(listen_, 64) != 0)
            return;
        // Set only once every socket call has succeeded, so a port of 0 tells the test that setup
        // failed.
        port_ = ntohs(addr.sin_port);
        if (fault_ == Fault::Down) {
            // The port was free a moment ago and nothing listens on it now: connections are refused.
            close(listen_);
            // Keeps the destructor from closing the same descriptor number again, which may belong
            // to something else by then.
            listen_ = -1;
            return;
        }
        acceptor_ = std::thread([this] { AcceptLoop(); });
    }

    ~FaultServer() {
        stop_ = true;
        // Not joinable for Down or after a failed setup. Once it has ended, no further handler can
        // be added.
        if (acceptor_.joinable()) acceptor_.join();
        std::lock_guard lock(mu_);
        for (auto& t : handlers_) t.join();
        if (listen_ >= 0) close(listen_);
    }

    [[nodiscard]] int port() const { return port_; }
    // Returns a copy, since handlers may still be adding paths.
    [[nodiscard]] std::vector<std::string> Paths() const {
        std::lock_guard lock(mu_);
        return paths_;
    }

private:
    void AcceptLoop() {
        while (!stop_) {
            pollfd p{listen_, POLLIN, 0};
            // The timeout lets the loop see the stop flag even when nobody connects.
            if (poll(&p, 1, 100) <= 0) continue;
            const int fd = accept(listen_, nullptr, nullptr);
            if (fd < 0) continue;
            std::lock_guard lock(mu_);
            // The descriptor is captured by value and closed by its own handler. Finished threads
            // stay in the list until the destructor joins them.
            handlers_.emplace_back([this, fd] {
                Serve(fd);
                close(fd);
            });
        }
    }

    // The request line and headers (a body, if any, is left unread).
    std::string ReadHead(int fd) {
        std::string head;
        char buf[4096];
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // The size is tested before each read of up to 4096 bytes, so the head can reach 65535 +
        // 4096 = 69631 bytes. On a timeout, a stop or a hang-up, whatever came so far is returned,
        // possibly nothing.
        while (!stop_ && head.find("\r\n\r\n") == std::string::npos && head.size() < 65536 &&
               std::chrono::steady_clock::now() < end) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            const ssize_t n = recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            head.append(buf, static_cast<size_t>(n));
        }
        return head;
    }

    void Serve(int fd) {
        const std::string head = ReadHead(fd);
        const size_t sp = head.find(' ');
        if (sp != std::string::npos) {
            std::lock_guard lock(mu_);
            // For "POST /event HTTP/1.1" the spaces are at 4 and 11, so 11 - 4 - 1 = 6 characters
            // from 5 give "/event". It is recorded before the reply, so a request counts however
            // the fault ends it.
            paths_.push_back(head.substr(sp + 1, head.find(' ', sp + 1) - sp - 1));
        }
        switch (fault_) {
            // Not reached, as Down starts no acceptor; the case keeps the switch complete.
            case Fault::Down: return;
            case Fault::Slow: {
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
                // Sleeps in short steps so that a stop need not wait out the five seconds. The
                // reply after it is well formed: only the delay is the fault.
                while (!stop_ && std::chrono::steady_clock::now() < until)
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                const std::string body = R"({"code":0,"msg":"success","id":1})";
                const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                                          std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
                SendAll(fd, reply.data(), reply.size(), stop_);
                return;
            }
            case Fault::Error500: {
                const std::string reply =
                    "HTTP/1.1 500 Internal Server Error\r\nContent-Type: text/plain\r\nContent-Length: 21\r\n"
                    "Connection: close\r\n\r\nInternal Server Error";
                SendAll(fd, reply.data(), reply.size(), stop_);
                return;
            }
            case Fault::Garbage: {
                std::string junk(8192, '\0');
                // A fixed non-zero start makes the junk the same in every run; from zero this
                // shift-and-xor generator would give only zeros.
                uint32_t x = 2463534242u;
                for (char& c : junk) {
                    x ^= x << 13;
                    x ^= x >> 17;
                    x ^= x << 5;
                    c = static_cast<char>(x);
                }
                // Makes sure the reply cannot begin like an HTTP status line.
                junk[0] = '\x7f';
                SendAll(fd, junk.data(), junk.size(), stop_);
                return;
            }
            case Fault::EndlessBody: {
                // No length and no end: a well-formed start the client has to cut off itself.
                const std::string start = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n{\"code\":0,\"pad\":\"";
                if (!SendAll(fd, start.data(), start.size(), stop_)) return;
                const std::string chunk(64 * 1024, 'x');
                // Ends only when the client hangs up or the server stops. The filler continues an
                // open JSON string, so the body never becomes a complete document.
                while (SendAll(fd, chunk.data(), chunk.size(), stop_)) {
                }
                return;
            }
        }
    }

    Fault fault_;
    int listen_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread acceptor_;
    mutable std::mutex mu_;
    std::vector<std::thread> handlers_;
    std::vector<std::string> paths_;
};

// Gives each service its own path prefix on the one port, so the recorded paths tell which of them
// was asked for.
std::filesystem::path WriteSettings(const std::filesystem::path& dir, int port) {
    const std::string base = "http://127.0.0.1:" + std::to_string(port);
    Json s{{"eventServerUrl", base + "/event"}, {"logServerUrl", base + "/log"}, {"geolocationUrl", base + "/geo"},
           {"contentUrl", ""}};
    std::filesystem::path path = dir / "fault_settings.json";
    std::ofstream(path) << s.dump(2);
    return path;
}

struct Played {
    RunResult run;
    long maxRssKb = 0;
    double seconds = 0;
};

// Levels and seed are the same for both runs, and `data` names a separate directory for each, so
// the second does not start from the first one's progress.
Played Play(const std::filesystem::path& dir, const std::filesystem::path& settings, const std::string& data) {
    Played p;
    const auto start = std::chrono::steady_clock::now();
    p.run = RunSeeklingMeasured(dir,
                                {"--headless", "--data-dir", (dir / data).string(), "--settings", settings.string(),
                                 "--autoplay", "--levels", "2", "--seed", "3"},
                                std::chrono::seconds(120), p.maxRssKb);
    p.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return p;
}

class NetworkFault : public ::testing::TestWithParam<Fault> {};

TEST_P(NetworkFault, TheGamePlaysTwoLevelsUnharmed) {
    if (const std::string why = MissingForRuns(); !why.empty()) GTEST_SKIP() << why;
    TempDir dir;

    // The same run against the healthy development server, for its memory figure.
    Played healthy;
    {
        // The block ends this server before the faulty run, which then has only the faulty one to
        // talk to.
        DevServer server(dir.path);
        ASSERT_GT(server.port(), 0) << server.error();
        healthy = Play(dir.path, server.WriteSettings(dir.path), "healthy");
    }
    ASSERT_EQ(healthy.run.status, 0) << healthy.run.err;

    FaultServer faulty(GetParam());
    ASSERT_GT(faulty.port(), 0);
    const Played p = Play(dir.path, WriteSettings(dir.path, faulty.port()), "faulty");
    const std::string log = p.run.out + p.run.err;
    // Keeps the last 4000 characters: a log of 10000 is cut from 6000, a shorter one is kept
    // whole. Comparing first avoids an unsigned subtraction below zero.
    const std::string tail = log.substr(log.size() > 4000 ? log.size() - 4000 : 0);

    ASSERT_FALSE(p.run.timedOut) << tail;
    EXPECT_EQ(p.run.status, 0) << tail;
    EXPECT_NE(log.find("autoplay: done after 2 wins"), std::string::npos) << tail;
    EXPECT_EQ(CountOf(log, "autoplay: level won"), 2);
    // Levels are bundled: nothing may stand for a level that could not load.
    EXPECT_EQ(log.find("Load scene failed"), std::string::npos);
    EXPECT_EQ(log.find("NoNetWork"), std::string::npos);
    EXPECT_EQ(log.find("autoplay: nothing to do"), std::string::npos) << "the game stalled";

    // An absolute bound of 600 MiB, and below it a relative one: with a healthy peak of 200000 kB,
    // the faulty run must stay under 400000 kB. Hoarding an endless body would break them.
    EXPECT_LT(p.maxRssKb, 600L * 1024);
    EXPECT_LT(p.maxRssKb, 2 * healthy.maxRssKb) << "healthy run: " << healthy.maxRssKb << " kB";

    // Each of the three services really met the fault.
    if (GetParam() != Fault::Down) {
        const std::vector<std::string> paths = faulty.Paths();
        for (const std::string prefix : {"/event", "/log", "/geo"}) {
            bool hit = false;
            // Matches at position 0 only, so "/event?a=1" counts for "/event" and "/x/event" does
            // not.
            for (const std::string& path : paths) hit = hit || path.rfind(prefix, 0) == 0;
            EXPECT_TRUE(hit) << prefix << " was never asked for";
        }
    }
    std::cout << "[ figures  ] " << Name(GetParam()) << ": " << faulty.Paths().size() << " requests, " << p.seconds
              << " s, peak " << p.maxRssKb / 1024
              << " MiB; healthy " << healthy.seconds << " s, peak " << healthy.maxRssKb / 1024 << " MiB\n";
}

// A new fault has to be listed here too, besides its cases in Name and Serve, or it is never run.
INSTANTIATE_TEST_SUITE_P(EveryServer, NetworkFault,
                         ::testing::Values(Fault::Down, Fault::Slow, Fault::Error500, Fault::Garbage,
                                           Fault::EndlessBody),
                         [](const ::testing::TestParamInfo<Fault>& info) { return std::string(Name(info.param)); });

}  // namespace
}  // namespace e2e
