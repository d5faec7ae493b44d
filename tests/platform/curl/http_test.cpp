/*
 * Drives the curl-based client against an httplib server on a loopback port. SetUp registers the
 * routes and starts the server on its own thread; a test then issues requests, waits for
 * completions and calls Pump, which is where the callbacks run. The handlers run on server threads
 * and share the fixture's counters and last-request fields with the test, through mutex_ or an
 * atomic. Requests to /slow are held back until TearDown releases them or 5 s pass, which gives
 * the time-out, shutdown and destruction tests something that stays in flight.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <optional>
#include <thread>

#include "platform/curl/curl_http.h"

namespace sk {
namespace {

using namespace std::chrono_literals;

// A loopback server with the replies the client must handle.
class HttpTest : public ::testing::Test {
protected:
    void SetUp() override {
        server_.Get("/ok", [](const httplib::Request&, httplib::Response& res) { res.set_content("hello", "text/plain"); });
        server_.Get("/tagged", [](const httplib::Request& req, httplib::Response& res) {
            res.set_header("ETag", "\"v1\"");
            // The double blank inside and the blank at the end are deliberate: the client must
            // keep the first and trim the second.
            res.set_header("Cache-Control", "max-age=60,  immutable ");
            if (req.get_header_value("If-None-Match") == "\"v1\"") {
                // Both header fields are set before this branch, so the 304 carries the ETag as
                // well, but no body.
                res.status = 304;
                return;
            }
            res.set_content("tagged", "text/plain");
        });
        server_.Get("/fail", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content("broken", "text/plain");
        });
        server_.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            // Waiting on released_ gives the mutex up, so several slow requests can be held at
            // once and the test can still read the counter.
            std::unique_lock lock(mutex_);
            ++slowArrived_;
            arrived_.notify_all();
            released_.wait_for(lock, 5s, [this] { return release_; });
            res.set_content("late", "text/plain");
        });
        server_.Get("/delayed", [](const httplib::Request&, httplib::Response& res) {
            // Long enough to be unfinished when Shutdown is called, and well inside its 0.5 s of
            // grace.
            std::this_thread::sleep_for(150ms);
            res.set_content("delayed", "text/plain");
        });
        server_.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            // One byte above the limit, sent with a known length.
            res.set_content(std::string((16u << 20) + 1, 'b'), "application/octet-stream");
        });
        server_.Get("/bigchunked", [](const httplib::Request&, httplib::Response& res) {
            // A chunked reply announces no length, so the client has to count what arrives.
            // Offsets 0 to 17 MiB each send 1 MiB; at 18 MiB the provider gives up, well past the
            // limit of 16.
            res.set_chunked_content_provider("application/octet-stream", [](size_t offset, httplib::DataSink& sink) {
                static const std::string chunk(1 << 20, 'c');
                if (offset > (17u << 20)) return false;
                return sink.write(chunk.data(), chunk.size());
            });
        });
        server_.Get("/exact16", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(16u << 20, 'e'), "application/octet-stream");
        });
        server_.Post("/echo", [this](const httplib::Request& req, httplib::Response& res) {
            // Counted before the lock is taken; the counter is atomic, so tests read it without
            // the mutex.
            ++posts_;
            std::lock_guard lock(mutex_);
            lastBody_ = req.body;
            lastContentType_ = req.get_header_value("Content-Type");
            lastCustom_ = req.get_header_value("X-Seekling");
            res.set_content("got it", "text/plain");
        });
        // The system picks the port, so parallel runs do not collide. Binding happens here rather
        // than on the thread, so port_ is known before the first Url call.
        port_ = server_.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port_, 0);
        // Listening blocks until stop(), hence the thread; the loop below holds SetUp back until
        // the server really runs.
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(1ms);
    }
    void TearDown() override {
        {
            // The flag changes under the mutex, so a handler that has just tested it and is about
            // to wait cannot miss the notification.
            std::lock_guard lock(mutex_);
            release_ = true;
        }
        released_.notify_all();
        // Comes after the release: a handler still held in /slow would otherwise delay the join by
        // up to 5 s.
        server_.stop();
        thread_.join();
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

    // Waits for replies and pumps them in until this one has come; gives up when none comes
    // for 10 s.
    static std::optional<HttpResponse> Await(CurlHttp& http, std::optional<HttpResponse>& slot) {
        while (!slot && http.WaitForCompletion(10.0)) http.Pump();
        // Empty when nothing came, so callers test it before use.
        return slot;
    }
    // Until `n` requests for /slow are with the server (at most 10 s).
    bool SlowArrived(int n) {
        // Compares with the total since SetUp; the counter is not reset between calls.
        std::unique_lock lock(mutex_);
        return arrived_.wait_for(lock, 10s, [&] { return slowArrived_ >= n; });
    }

    // Makes one GET look synchronous. A missing reply is recorded as a failure without ending the
    // test, and the caller goes on with a default response.
    HttpResponse Fetch(CurlHttp& http, const std::string& url) {
        std::optional<HttpResponse> got;
        http.Get(url, {}, [&](const HttpResponse& r) { got = r; });
        auto r = Await(http, got);
        EXPECT_TRUE(r.has_value()) << "no completion for " << url;
        return r.value_or(HttpResponse{});
    }

    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    // Guards release_, slowArrived_ and the three last-request strings, which server threads and
    // the test both touch.
    std::mutex mutex_;
    std::condition_variable released_;
    bool release_ = false;
    std::condition_variable arrived_;
    int slowArrived_ = 0;
    std::atomic<int> posts_{0};
    std::string lastBody_, lastContentType_, lastCustom_;
};

TEST_F(HttpTest, SuccessCarriesStatusAndBody) {
    CurlHttp http;
    HttpResponse r = Fetch(http, Url("/ok"));
    EXPECT_TRUE(r.Ok()) << r.error;
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "hello");
}

TEST_F(HttpTest, ReplyHeaderFieldsAreKeptByLowerCaseNameAndA304IsNoError) {
    CurlHttp http;
    HttpResponse r = Fetch(http, Url("/tagged"));
    ASSERT_TRUE(r.Ok()) << r.error;
    EXPECT_EQ(r.Header("etag"), "\"v1\"");
    EXPECT_EQ(r.Header("cache-control"), "max-age=60,  immutable");  // trimmed at the ends only
    EXPECT_EQ(r.Header("content-type"), "text/plain");
    EXPECT_EQ(r.Header("ETag"), "");  // names are looked up in lower case

    std::optional<HttpResponse> got;
    // The second request sends the tag back, which turns the reply into a 304. That must count as
    // success, with an empty body and the header fields still readable.
    http.Get(Url("/tagged"), {{"If-None-Match", "\"v1\""}}, [&](const HttpResponse& x) { got = x; });
    std::optional<HttpResponse> same = Await(http, got);
    ASSERT_TRUE(same);
    EXPECT_TRUE(same->Ok()) << same->error;
    EXPECT_EQ(same->status, 304);
    EXPECT_EQ(same->body, "");
    EXPECT_EQ(same->Header("etag"), "\"v1\"");
}

TEST_F(HttpTest, ErrorStatusesCarryTheStatusLine) {
    CurlHttp http;
    HttpResponse missing = Fetch(http, Url("/nothing/here.prefab"));
    EXPECT_EQ(missing.status, 404);
    EXPECT_NE(missing.error.find("404 Not Found"), std::string::npos) << missing.error;

    HttpResponse failed = Fetch(http, Url("/fail"));
    EXPECT_EQ(failed.status, 500);
    EXPECT_NE(failed.error.find("500 Internal Server Error"), std::string::npos) << failed.error;
    // An error status does not discard the body; the server's explanation stays available beside
    // the error text.
    EXPECT_EQ(failed.body, "broken");
}

TEST_F(HttpTest, ServerDownIsNoConnection) {
    // A port that was just free: nothing listens there.
    int s = socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0 from the zero initialiser, so bind takes a free one and getsockname reads
    // it back. Closing the socket then leaves that port without a listener.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    socklen_t len = sizeof addr;
    getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
    close(s);

    CurlHttp http;
    HttpResponse r = Fetch(http, "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/ok");
    EXPECT_EQ(r.status, 0);
    // rfind with position 0 is a prefix test: only the start of the message is fixed, and the rest
    // may vary.
    EXPECT_EQ(r.error.rfind("no connection", 0), 0u) << r.error;
}

TEST_F(HttpTest, SlowServerTimesOut) {
    CurlHttpOptions options;
    options.requestTimeoutMs = 300;
    CurlHttp http(options);
    auto start = std::chrono::steady_clock::now();
    HttpResponse r = Fetch(http, Url("/slow"));
    EXPECT_EQ(r.error.rfind("time-out", 0), 0u) << r.error;
    // The server would answer by itself after 5 s, so finishing below 4 s shows that the client's
    // own 300 ms limit ended the request.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);
}

TEST_F(HttpTest, GarbageReplyIsAnError) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // Listening starts before the thread does, so the client's connection is queued even if accept
    // has not been reached yet.
    ASSERT_EQ(listen(s, 1), 0);
    socklen_t len = sizeof addr;
    getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
    // Takes one connection and reads the request before answering, since closing a socket with
    // unread input can reset the connection and lose the reply.
    std::thread junk([s] {
        int c = accept(s, nullptr, nullptr);
        char buf[1024];
        (void)!read(c, buf, sizeof buf);
        const char reply[] = "\x01\x02 this is not HTTP at all \xff\xfe\r\n\r\nmore junk";
        (void)!write(c, reply, sizeof reply - 1);
        close(c);
    });
    CurlHttp http;
    HttpResponse r = Fetch(http, "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/x");
    // The thread uses s in accept, so it must end before the socket is closed.
    junk.join();
    close(s);
    EXPECT_FALSE(r.Ok());
    // Without a valid status line there is no status to report, so it stays 0 as it does for a
    // failed connection.
    EXPECT_EQ(r.status, 0);
}

TEST_F(HttpTest, BodiesAbove16MiBFailAndTheLimitItselfPasses) {
    CurlHttp http;
    // The error must read the same whether the size was announced or only found out while
    // receiving.
    for (const char* path : {"/big", "/bigchunked"}) {
        HttpResponse r = Fetch(http, Url(path));
        EXPECT_EQ(r.error, "response body exceeds 16 MiB") << path;
    }
    HttpResponse exact = Fetch(http, Url("/exact16"));
    EXPECT_TRUE(exact.Ok()) << exact.error;
    EXPECT_EQ(exact.body.size(), 16u << 20);
}

TEST_F(HttpTest, PostSendsBodyAndHeadersExactly) {
    CurlHttp http;
    // Holds quotes and multi-byte UTF-8, so any re-encoding on the way would break the comparison
    // below. The unusual content type must likewise arrive as written.
    const std::string body = "{\"EvaContent\":\"caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac\",\"n\":1}";
    std::optional<HttpResponse> got;
    http.Post(Url("/echo"), {{"Content-Type", "application/json;utf-8"}, {"X-Seekling", "v 1"}}, body,
              [&](const HttpResponse& r) { got = r; });
    auto r = Await(http, got);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->Ok()) << r->error;
    EXPECT_EQ(r->body, "got it");
    // The handler wrote these strings on a server thread under the same mutex.
    std::lock_guard lock(mutex_);
    EXPECT_EQ(lastBody_, body);
    EXPECT_EQ(lastContentType_, "application/json;utf-8");
    EXPECT_EQ(lastCustom_, "v 1");
}

TEST_F(HttpTest, AHeaderWithALineBreakIsRefused) {
    CurlHttp http;
    std::optional<HttpResponse> got;
    http.Post(Url("/echo"), {{"X-Seekling", "a\r\nX-Injected: 1"}}, "{}", [&](const HttpResponse& r) { got = r; });
    auto r = Await(http, got);
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->Ok());
    // Zero posts show that the whole request was held back, not merely the offending field; the
    // failure still arrives through Pump like any other completion.
    EXPECT_EQ(posts_.load(), 0);
}

TEST_F(HttpTest, CompletionsRunOnlyInsidePumpOnTheCallingThread) {
    CurlHttp http;
    const auto mainThread = std::this_thread::get_id();
    int calls = 0;
    bool inPump = false;
    bool wrongPlace = false;
    for (int i = 0; i < 5; ++i)
        http.Get(Url("/ok"), {}, [&](const HttpResponse&) {
            ++calls;
            // Or-ing makes the flag stick, so one misplaced call among the five is enough to fail
            // the test.
            wrongPlace |= !inPump || std::this_thread::get_id() != mainThread;
        });
    ASSERT_TRUE(http.WaitForCompletion(10.0));  // a reply is in, yet nothing may have run
    EXPECT_EQ(calls, 0);
    // One Pump may deliver several replies, so the loop counts callbacks rather than pumps.
    while (calls < 5 && http.WaitForCompletion(10.0)) {
        inPump = true;
        http.Pump();
        inPump = false;
    }
    EXPECT_EQ(calls, 5);
    EXPECT_FALSE(wrongPlace);
}

TEST_F(HttpTest, ShutdownGivesInFlightRequestsTheirTimeThenDropsThemWithoutCallbacks) {
    CurlHttp http;
    int calls = 0;
    http.Post(Url("/echo"), {}, "last words", [&](const HttpResponse&) { ++calls; });
    http.Get(Url("/delayed"), {}, [&](const HttpResponse&) { ++calls; });
    http.Get(Url("/slow"), {}, [&](const HttpResponse&) { ++calls; });
    auto start = std::chrono::steady_clock::now();
    // The post ends at once and /delayed after 150 ms, but /slow is still held, so the full 0.5 s
    // is used up. The lower bound of 400 ms leaves room for timer slack.
    http.Shutdown(0.5);
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, 400ms);  // held back by the slow request
    EXPECT_LT(took, 2s);
    EXPECT_EQ(posts_.load(), 1);  // the post got through within the grace time
    http.Pump();
    http.Get(Url("/ok"), {}, [&](const HttpResponse&) { ++calls; });
    EXPECT_FALSE(http.WaitForCompletion(1.0));  // nothing is taken once shut down
    http.Pump();
    // Covers the requests that did finish as well: their replies were dropped at shutdown, and the
    // later Pump calls deliver nothing.
    EXPECT_EQ(calls, 0);
}

TEST_F(HttpTest, DestroyingTheClientWithRequestsInFlightIsClean) {
    int calls = 0;
    {
        CurlHttp http;
        for (int i = 0; i < 3; ++i) http.Get(Url("/slow"), {}, [&](const HttpResponse&) { ++calls; });
        // Without this wait the client might be destroyed before its requests left, and the test
        // would no longer cover replies in flight.
        ASSERT_TRUE(SlowArrived(3));
    }
    EXPECT_EQ(calls, 0);
}

TEST_F(HttpTest, OnlyHttpAndHttpsAreFetched) {
    CurlHttp http;
    // This file exists on ordinary Linux systems, so a client that accepted the scheme would come
    // back with a body.
    HttpResponse r = Fetch(http, "file:///etc/passwd");
    EXPECT_FALSE(r.Ok());
    EXPECT_TRUE(r.body.empty());
}

}  // namespace
}  // namespace sk
