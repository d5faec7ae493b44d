// The game's store writes behind the frame: reads see every write at once, a frame's writes
// land on the disk together on the writer thread, and a value the game has seen stored
// survives a kill once the frame after it has ended.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/sqlite/sqlite_prefs.h"
#include "platform/sqlite/write_behind_prefs.h"

namespace sk {
namespace {

struct TempStore {
    TempStore() {
        dir = std::filesystem::temp_directory_path() / ("sk_write_behind_" + std::to_string(getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    ~TempStore() { std::filesystem::remove_all(dir); }
    [[nodiscard]] std::filesystem::path path() const { return dir / "prefs.db"; }
    [[nodiscard]] std::unique_ptr<WriteBehindPrefs> Open() const {
        return std::make_unique<WriteBehindPrefs>(std::make_unique<SqlitePrefs>(path()));
    }
    std::filesystem::path dir;
};

// Runs `child` in a forked process that ends with SIGKILL from inside (or exits 1 if it
// returns without having killed itself); true when it died of the kill.
bool KilledChild(const std::function<void()>& child) {
    const pid_t pid = fork();
    if (pid == 0) {
        child();
        _exit(1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// Reads see every write at once; what a frame wrote goes to the disk as one transaction;
// what is on disk at the end is what the game saw, types, deletes and all.
TEST(WriteBehindPrefs, ServesWritesAtOnceCommitsAFrameInOneTransactionAndKeepsEverything) {
    TempStore t;
    {
        auto prefs = t.Open();
        EXPECT_TRUE(prefs->SetInt("level", 3));
        EXPECT_EQ(prefs->GetInt("level"), 3);
        EXPECT_TRUE(prefs->SetString("level", "three"));  // another type replaces it
        EXPECT_EQ(prefs->GetInt("level", -1), -1);
        EXPECT_EQ(prefs->GetString("level"), "three");
        for (int i = 0; i < 100; ++i) (void)prefs->SetInt("k" + std::to_string(i), i);
        (void)prefs->SetFloat("volume", 0.25f);
        (void)prefs->SetInt("gone", 1);
        EXPECT_TRUE(prefs->DeleteKey("gone"));
        EXPECT_FALSE(prefs->HasKey("gone"));
        prefs->EndFrame();  // hands the frame over
        prefs->EndFrame();  // and it is durable now
        EXPECT_EQ(prefs->commits(), 1u);
        SqlitePrefs disk(t.path(), PrefsOpenMode::Inspect);
        EXPECT_EQ(disk.GetString("level"), "three");
        EXPECT_EQ(disk.GetInt("k99"), 99);
        EXPECT_FALSE(disk.HasKey("gone"));
        // Written after the last frame ended: the destructor commits it.
        (void)prefs->SetInt("late", 7);
        (void)prefs->DeleteKey("k0");
    }
    auto again = t.Open();
    EXPECT_EQ(again->GetInt("late"), 7);
    EXPECT_FALSE(again->HasKey("k0"));
    EXPECT_FLOAT_EQ(again->GetFloat("volume"), 0.25f);
    EXPECT_EQ(again->AllEntries().size(), 102u);  // k1..k99, late, level, volume
    EXPECT_TRUE(again->DeleteAll());
    (void)again->SetInt("after_clear", 1);  // a write after the clear in the same frame stays
    again->Flush();
    const auto left = SqlitePrefs(t.path(), PrefsOpenMode::Inspect).AllEntries();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].key, "after_clear");
}

// The contract, for each kind of write: killed at once after the frame after the one that
// wrote, the disk holds what the game saw.
TEST(WriteBehindPrefs, AKillRightAfterTheNextFrameKeepsWhatTheFrameWrote) {
    struct Case {
        const char* name;
        std::function<void(IPrefs&)> write;
        std::function<void(SqlitePrefs&)> check;
    };
    const Case cases[] = {
        {"int", [](IPrefs& p) { (void)p.SetInt("coin", 250); },
         [](SqlitePrefs& d) { EXPECT_EQ(d.GetInt("coin"), 250); }},
        {"string replacing an int", [](IPrefs& p) { (void)p.SetString("coin", "x"); },
         [](SqlitePrefs& d) { EXPECT_EQ(d.GetString("coin"), "x"); }},
        {"float", [](IPrefs& p) { (void)p.SetFloat("TaichiTroasCache", 0.125f); },
         [](SqlitePrefs& d) { EXPECT_FLOAT_EQ(d.GetFloat("TaichiTroasCache"), 0.125f); }},
        {"delete", [](IPrefs& p) { (void)p.DeleteKey("star"); }, [](SqlitePrefs& d) { EXPECT_FALSE(d.HasKey("star")); }},
        {"transaction", [](IPrefs& p) {
             (void)p.Transaction([&] {
                 (void)p.SetInt("star", 0);
                 (void)p.SetInt("boxOpenedCount", 1);
             });
         },
         [](SqlitePrefs& d) {
             EXPECT_EQ(d.GetInt("star"), 0);
             EXPECT_EQ(d.GetInt("boxOpenedCount"), 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempStore t;
        {
            SqlitePrefs seed(t.path());
            ASSERT_TRUE(seed.SetInt("coin", 100) && seed.SetInt("star", 3));
        }
        ASSERT_TRUE(KilledChild([&] {
            WriteBehindPrefs prefs(std::make_unique<SqlitePrefs>(t.path()));
            c.write(prefs);
            prefs.EndFrame();  // the frame that wrote
            prefs.EndFrame();  // the next one
            raise(SIGKILL);
        }));
        SqlitePrefs disk(t.path(), PrefsOpenMode::Inspect);
        ASSERT_TRUE(disk.OpenProblem().empty()) << disk.OpenProblem();
        c.check(disk);
    }
}

// A transaction is one unit across a kill at any point: inside it, after its frame was
// handed over (the commit may be under way), after the next frame. Each point checks that
// the disk holds all of it or none of it, and all of it where the contract says so.
TEST(WriteBehindPrefs, ATransactionIsAllOrNothingAcrossAKill) {
    enum class At { Inside, AfterItsFrame, AfterTheNextFrame };
    const struct {
        At at;
        bool mustBeStored;
    } points[] = {{At::Inside, false}, {At::AfterItsFrame, false}, {At::AfterTheNextFrame, true}};
    for (const auto& point : points) {
        for (int run = 0; run < 8; ++run) {
            SCOPED_TRACE("point " + std::to_string(static_cast<int>(point.at)) + " run " + std::to_string(run));
            TempStore t;
            {
                SqlitePrefs seed(t.path());
                ASSERT_TRUE(seed.SetInt("coin", 10) && seed.SetInt("gameGroup", 1));
            }
            ASSERT_TRUE(KilledChild([&] {
                WriteBehindPrefs prefs(std::make_unique<SqlitePrefs>(t.path()));
                // Earlier frames' writes keep the writer busy, so a kill may land mid-commit.
                for (int i = 0; i < run * 50; ++i) (void)prefs.SetString("pad" + std::to_string(i), std::string(64, 'p'));
                prefs.EndFrame();
                (void)prefs.Transaction([&] {
                    (void)prefs.SetInt("coin", 20);
                    for (int i = 0; i < 200; ++i) (void)prefs.SetInt("between" + std::to_string(i), i);
                    if (point.at == At::Inside) prefs.EndFrame();  // a frame end inside keeps it whole
                    (void)prefs.SetInt("gameGroup", 2);
                    if (point.at == At::Inside) raise(SIGKILL);
                });
                prefs.EndFrame();
                if (point.at == At::AfterTheNextFrame) prefs.EndFrame();
                raise(SIGKILL);
            }));
            SqlitePrefs disk(t.path(), PrefsOpenMode::Inspect);
            ASSERT_TRUE(disk.OpenProblem().empty()) << disk.OpenProblem();
            const int coin = disk.GetInt("coin"), group = disk.GetInt("gameGroup");
            const bool all = coin == 20 && group == 2 && disk.GetInt("between199", -1) == 199;
            const bool none = coin == 10 && group == 1 && !disk.HasKey("between0");
            EXPECT_TRUE(all || none) << "coin " << coin << ", group " << group;
            if (point.mustBeStored) {
                EXPECT_TRUE(all);
            }
            if (point.at == At::Inside) {
                EXPECT_TRUE(none);
            }
        }
    }
}

// An exception out of a transaction takes its writes back: they are neither read nor stored.
TEST(WriteBehindPrefs, ATransactionThatThrowsLeavesNoneOfItsWrites) {
    TempStore t;
    {
        auto prefs = t.Open();
        (void)prefs->SetInt("coin", 5);
        (void)prefs->SetInt("star", 1);
        EXPECT_THROW((void)prefs->Transaction([&] {
            (void)prefs->SetInt("coin", 6);
            (void)prefs->DeleteKey("star");
            (void)prefs->DeleteAll();
            (void)prefs->SetInt("new", 1);
            throw std::runtime_error("broken off");
        }),
                     std::runtime_error);
        EXPECT_EQ(prefs->GetInt("coin"), 5);
        EXPECT_EQ(prefs->GetInt("star"), 1);
        EXPECT_FALSE(prefs->HasKey("new"));
    }
    SqlitePrefs disk(t.path(), PrefsOpenMode::Inspect);
    EXPECT_EQ(disk.GetInt("coin"), 5);
    EXPECT_EQ(disk.GetInt("star"), 1);
    EXPECT_FALSE(disk.HasKey("new"));
}

struct Ack {
    int32_t frame;
};

// Child: each frame stores the frame number under two keys in one transaction and ends the
// frame; once the next frame has ended, it reports the number as seen stored.
[[noreturn]] void FramesForever(const std::filesystem::path& path, int fd) {
    WriteBehindPrefs prefs(std::make_unique<SqlitePrefs>(path));
    const int32_t start = prefs.GetInt("frame", 0);
    for (int32_t i = start + 1;; ++i) {
        (void)prefs.Transaction([&] {
            (void)prefs.SetInt("frame", i);
            (void)prefs.SetString("frame_s", std::to_string(i));
        });
        prefs.EndFrame();
        // A frame's worth of other work, so commits overlap frames as in the game.
        std::this_thread::sleep_for(std::chrono::microseconds(300));
        Ack ack{i - 1};
        if (i - 1 > start && write(fd, &ack, sizeof ack) != sizeof ack) _exit(4);
    }
}

// Killed at random instants: every value reported seen stored is on disk, and the two keys
// a transaction wrote always agree.
TEST(WriteBehindPrefs, AValueSeenStoredSurvivesAKillAtRandomInstants) {
    TempStore t;
    std::mt19937 rng(20261224);
    std::uniform_int_distribution<int> delayUs(0, 30000);
    int32_t acked = 0;
    for (int run = 0; run < 40; ++run) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            FramesForever(t.path(), fds[1]);
        }
        close(fds[1]);
        Ack first;
        ASSERT_EQ(read(fds[0], &first, sizeof first), static_cast<ssize_t>(sizeof first));
        acked = std::max(acked, first.frame);
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself with status " << WEXITSTATUS(status);
        Ack ack;
        while (read(fds[0], &ack, sizeof ack) == sizeof ack) acked = std::max(acked, ack.frame);
        close(fds[0]);

        SqlitePrefs disk(t.path());
        ASSERT_TRUE(disk.MovedAsidePath().empty()) << "run " << run;
        const int stored = disk.GetInt("frame", -1);
        ASSERT_GE(stored, acked) << "run " << run;
        ASSERT_EQ(disk.GetString("frame_s"), std::to_string(stored)) << "run " << run;
    }
    EXPECT_GT(acked, 40);
}

}  // namespace
}  // namespace sk
