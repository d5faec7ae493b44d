// The telemetry outbox: records stored before anything is sent, removed only once taken,
// retried with backoff on network errors and 5xx, dropped on 4xx, sent in order with a bounded
// window, and capped by count and bytes.
#include "platform/services/outbox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/services/http.h"
#include "platform/sqlite/sqlite_outbox.h"
#include "temp_dir.h"

namespace sk {
namespace {

// Holds every post until the test answers it.
class HeldHttp final : public IHttp {
public:
    // A post's index in posts is its place in the order of sending, and the tests use it to pick
    // which one to answer, in whatever order they like.
    struct Held {
        std::string url, body;
        HttpCallback cb;
        bool answered = false;
    };
    void Get(std::string, HttpHeaders, HttpCallback) override {}
    void Post(std::string url, HttpHeaders, std::string body, HttpCallback cb) override {
        posts.push_back({std::move(url), std::move(body), std::move(cb)});
    }
    void Pump() override {}
    void Shutdown(double) override {}

    // Runs the callback at once, in the caller's stack, so the outbox's reaction, such as a
    // further post, is visible when this returns. A failed ASSERT leaves this function but not the
    // test that called it. Answering the same post twice counts as a test error.
    void Answer(size_t i, long status, std::string error = {}) {
        ASSERT_LT(i, posts.size());
        ASSERT_FALSE(posts[i].answered);
        posts[i].answered = true;
        HttpResponse r;
        r.status = status;
        r.error = std::move(error);
        posts[i].cb(r);
    }
    // The size is read anew on each turn, so posts set off by an answer are answered too.
    void AnswerAll(long status = 200) {
        for (size_t i = 0; i < posts.size(); ++i)
            if (!posts[i].answered) Answer(i, status);
    }
    [[nodiscard]] size_t Open() const {
        size_t n = 0;
        for (const Held& p : posts) n += p.answered ? 0 : 1;
        return n;
    }
    std::vector<Held> posts;
};

// Collects log lines of all levels while it lives and then puts the former sink back. The sink
// holds this, so the object must stay where it was made. Tests declare it first, which makes it
// outlive the store and the outbox.
class LogLines {
public:
    LogLines() {
        previous_ = SetLogSink([this](LogLevel, std::string_view l) { lines.emplace_back(l); });
    }
    ~LogLines() { SetLogSink(previous_); }
    [[nodiscard]] bool Contains(const std::string& part) const {
        for (const auto& l : lines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
    std::vector<std::string> lines;

private:
    LogSink previous_;
};

// Keeps the order in which the store lists its records, so tests can check order as well as
// content.
std::vector<std::string> Bodies(IOutboxStore& store) {
    std::vector<std::string> out;
    for (const OutboxRecord& r : store.Pending()) out.push_back(r.body);
    return out;
}

TEST(Outbox, RecordsSurviveARestartUntilTheServerTakesThem) {
    test::TempDir dir;
    const auto path = dir.Path() / "outbox.sqlite3";
    {
        SqliteOutboxStore store(path);
        ASSERT_TRUE(store.IsPersistent());
        HeldHttp http;
        // Store and HTTP client are declared before the outbox that is given them, so they outlive
        // it.
        Outbox out(store, &http);
        for (const char* b : {"a", "b", "c"}) out.Send("http://x.test/log", "application/json", b);
        // "a" is taken and leaves the store. "b" gets a 503 and "c" no answer at all, so both must
        // still be there when the file is opened again.
        http.Answer(0, 200);
        http.Answer(1, 503, "HTTP/1.1 503 Service Unavailable");
        // The process ends here with "c" in flight: only what was taken is gone.
    }
    SqliteOutboxStore store(path);
    EXPECT_EQ(Bodies(store), (std::vector<std::string>{"b", "c"}));
    HeldHttp http;
    Outbox out(store, &http);
    // "b" was waiting for a retry when the first outbox ended. That wait is not carried over, as a
    // pump of zero seconds sends it.
    out.Pump(0);
    ASSERT_EQ(http.posts.size(), 2u) << "kept records go out at the next start's first frame";
    EXPECT_EQ(http.posts[0].body, "b");
    http.AnswerAll();
    EXPECT_TRUE(Bodies(store).empty());
    EXPECT_EQ(out.delivered(), 2u);
}

TEST(Outbox, AnswersDecideBetweenRetryAndDrop) {
    struct Case {
        long status;
        const char* error;
        bool kept;
    };
    // A status of 0 stands for no HTTP answer at all, with the reason in the error text, and is
    // retried like a 5xx.
    const std::vector<Case> cases = {
        {200, "", false},
        {204, "", false},
        {0, "no connection: refused", true},
        {0, "time-out: 10 s", true},
        {500, "HTTP/1.1 500 Internal Server Error", true},
        {503, "HTTP/1.1 503 Service Unavailable", true},
        {400, "HTTP/1.1 400 Bad Request", false},
        {413, "HTTP/1.1 413 Payload Too Large", false},
    };
    for (const Case& c : cases) {
        LogLines log;
        MemoryOutboxStore store;
        HeldHttp http;
        Outbox out(store, &http);
        out.Send("http://x.test/log", "application/json", "r");
        http.Answer(0, c.status, c.error);
        EXPECT_EQ(out.pending(), c.kept ? 1u : 0u) << c.status << " " << c.error;
        if (c.status >= 400 && c.status < 500) {
            EXPECT_EQ(out.dropped(), 1u);
            EXPECT_TRUE(log.Contains("refused a record")) << c.status;
        }
        if (!c.kept) continue;
        // Not at once: after the backoff (2 s at most for the first failure, at least 1 s).
        out.Pump(0.9f);
        EXPECT_EQ(http.posts.size(), 1u) << c.status;
        // 0.9 s is under the shortest wait of 1 s, and 0.9 + 1.2 = 2.1 s is over the longest of 2
        // s, so the result doesn't hang on the wait chosen in between.
        out.Pump(1.2f);
        ASSERT_EQ(http.posts.size(), 2u) << c.status;
        http.Answer(1, 200);
        EXPECT_EQ(out.pending(), 0u);
    }
}

TEST(Outbox, BackoffGrowsAndIsCapped) {
    MemoryOutboxStore store;
    HeldHttp http;
    Outbox::Limits limits;
    limits.firstRetrySeconds = 1;
    limits.maxRetrySeconds = 8;
    Outbox out(store, &http, limits);
    out.Send("http://x.test/log", "application/json", "r");
    std::vector<float> waits;
    for (int attempt = 0; attempt < 6; ++attempt) {
        // The newest post is the one still open, so failing it starts the next and longer wait.
        http.Answer(http.posts.size() - 1, 0, "no connection: refused");
        const size_t before = http.posts.size();
        float waited = 0;
        // The limit of 100 s ends the loop if no retry comes. The checks below then fail instead
        // of the test hanging.
        while (http.posts.size() == before && waited < 100) {
            out.Pump(0.25f);
            waited += 0.25f;
        }
        waits.push_back(waited);
    }
    // Each wait lies in [base/2, base] with base 1, 2, 4, 8, 8, 8 s.
    const float bases[] = {1, 2, 4, 8, 8, 8};
    for (size_t i = 0; i < waits.size(); ++i) {
        // Time moves in steps of 0.25 s, so each bound gives way by one step. After the third
        // failure, with base 4, waits from 1.75 to 4.25 s pass.
        EXPECT_GE(waits[i], bases[i] / 2 - 0.25f) << i;
        EXPECT_LE(waits[i], bases[i] + 0.25f) << i;
    }
}

TEST(Outbox, AWindowOfRequestsInOrderAndABarrierForOrderedPairs) {
    MemoryOutboxStore store;
    HeldHttp http;
    Outbox::Limits limits;
    limits.maxInFlight = 3;
    Outbox out(store, &http, limits);
    for (const char* b : {"1", "2", "3", "4", "5"}) out.Send("http://x.test/log", "application/json", b);
    ASSERT_EQ(http.posts.size(), 3u) << "a slow server costs latency: three are in flight";
    EXPECT_EQ(http.posts[2].body, "3");
    // Record 2 is answered before record 1, and its free place goes to 4 at once: a slow first
    // answer doesn't hold up the rest.
    http.Answer(1, 200);
    ASSERT_EQ(http.posts.size(), 4u);
    EXPECT_EQ(http.posts[3].body, "4");

    // "after" must reach the server after every earlier record has been answered.
    out.Send("http://x.test/log", "application/json", "after", true);
    // The first answer lets 5 out. After the second, 4 and 5 are in flight and one of the three
    // places is free, yet "after" has to stay back.
    http.Answer(0, 200);
    http.Answer(2, 200);
    ASSERT_EQ(http.posts.size(), 5u);
    EXPECT_EQ(http.posts[4].body, "5");
    http.Answer(3, 200);
    EXPECT_EQ(http.posts.size(), 5u) << "the barrier waits for 5";
    http.Answer(4, 200);
    ASSERT_EQ(http.posts.size(), 6u);
    EXPECT_EQ(http.posts[5].body, "after");
}

TEST(Outbox, CapsDropTheOldestAndCountThem) {
    LogLines log;
    test::TempDir dir;
    SqliteOutboxStore store(dir.Path() / "outbox.sqlite3");
    HeldHttp http;
    Outbox::Limits limits;
    limits.maxRecords = 4;
    limits.maxBytes = 1000;
    // With one request at a time r0 holds the only place, so the others wait in the store and the
    // caps have something to cut.
    limits.maxInFlight = 1;
    Outbox out(store, &http, limits);
    // The cap of 4 is passed by r4, r5 and r6, and each pushes out the oldest record: r0, r1 and
    // r2 go, three in all.
    for (int i = 0; i < 7; ++i) out.Send("http://x.test/log", "application/json", "r" + std::to_string(i));
    EXPECT_EQ(Bodies(store), (std::vector<std::string>{"r3", "r4", "r5", "r6"}));
    EXPECT_EQ(out.dropped(), 3u);
    EXPECT_TRUE(log.Contains("3 dropped in all"));
    // A fifth record breaks the count cap again, so older ones make room, while the newest must be
    // kept whole.
    out.Send("http://x.test/log", "application/json", std::string(900, 'x'));
    EXPECT_LE(out.pendingBytes(), 1000u);
    EXPECT_EQ(Bodies(store).back().size(), 900u);
    // r0 was in flight when it was dropped; its late answer changes nothing.
    http.Answer(0, 200);
    EXPECT_EQ(out.delivered(), 0u);
    // The late answer is not counted as a delivery, but it does free the single place, so the next
    // record goes out.
    ASSERT_EQ(http.posts.size(), 2u);
}

TEST(Outbox, ADamagedFileIsMovedAsideAndTheOutboxStillWorks) {
    LogLines log;
    test::TempDir dir;
    const auto path = dir.Path() / "outbox.sqlite3";
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("this is not a database, just text long enough to be looked at by SQLite......", f);
        std::fclose(f);
    }
    // Opening must cope with a file that SQLite can't read: it is set aside, and the store is
    // still persistent and takes new records.
    SqliteOutboxStore store(path);
    EXPECT_TRUE(store.IsPersistent());
    EXPECT_TRUE(log.Contains("moved to"));
    HeldHttp http;
    Outbox out(store, &http);
    out.Send("http://x.test/log", "application/json", "r");
    EXPECT_EQ(Bodies(store).size(), 1u);
}

}  // namespace
}  // namespace sk
