#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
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
        for (int i = 0; i < 100; ++i) prefs->SetInt("k" + std::to_string(i), i);
        prefs->SetFloat("volume", 0.25f);
        prefs->SetInt("gone", 1);
        EXPECT_TRUE(prefs->DeleteKey("gone"));
        EXPECT_FALSE(prefs->HasKey("gone"));
        prefs->EndFrame();  // hands the frame over
        prefs->EndFrame();  // and it is durable now
        EXPECT_EQ(prefs->commits(), 1u);
        SqlitePrefs disk(t.path());
        EXPECT_EQ(disk.GetString("level"), "three");
        EXPECT_EQ(disk.GetInt("k99"), 99);
        EXPECT_FALSE(disk.HasKey("gone"));
        // Written after the last frame ended: the destructor commits it.
        prefs->SetInt("late", 7);
        prefs->DeleteKey("k0");
    }
    auto again = t.Open();
    EXPECT_EQ(again->GetInt("late"), 7);
    EXPECT_FALSE(again->HasKey("k0"));
    EXPECT_FLOAT_EQ(again->GetFloat("volume"), 0.25f);
    EXPECT_EQ(again->AllEntries().size(), 102u);  // k1..k99, late, level, volume
    EXPECT_TRUE(again->DeleteAll());
    again->Flush();
    EXPECT_TRUE(SqlitePrefs(t.path()).AllEntries().empty());
}

struct Ack {
    int32_t frame;
};

// Child: each frame stores the frame number under two keys and ends the frame; once the
// next frame has ended, it reports the number as seen stored.
[[noreturn]] void FramesForever(const std::filesystem::path& path, int fd) {
    WriteBehindPrefs prefs(std::make_unique<SqlitePrefs>(path));
    int32_t start = prefs.GetInt("frame", 0);
    for (int32_t i = start + 1;; ++i) {
        prefs.SetInt("frame", i);
        prefs.SetString("frame_s", std::to_string(i));
        prefs.EndFrame();
        // A frame's worth of other work, so commits overlap frames as in the game.
        std::this_thread::sleep_for(std::chrono::microseconds(300));
        Ack ack{i - 1};
        if (i - 1 > start && write(fd, &ack, sizeof ack) != sizeof ack) _exit(4);
    }
}

// Killed at random instants: every value reported seen stored, once the frame after it
// ended, is on disk, and the two keys a frame wrote always agree (a frame lands whole).
TEST(WriteBehindPrefs, AValueSeenStoredSurvivesAKillAfterTheNextFrame) {
    TempStore t;
    std::mt19937 rng(20261224);
    std::uniform_int_distribution<int> delayUs(0, 30000);
    int32_t acked = 0;
    for (int run = 0; run < 40; ++run) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t pid = fork();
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
