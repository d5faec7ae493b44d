#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>

#include "platform/core/log.h"
#include "platform/sqlite/sqlite_prefs.h"

namespace sk {
namespace {

constexpr int kKills = 120;

struct Ack {
    int32_t run;
    int32_t value;
};

// Child: stores numbered values in a loop and reports each one after its set returned.
[[noreturn]] void Writer(const std::filesystem::path& path, int run, int fd) {
    SqlitePrefs prefs(path);
    for (int32_t i = 1;; ++i) {
        const std::string runKey = "run_" + std::to_string(run);
        bool ok = prefs.SetInt(runKey, i) && prefs.SetString(runKey + "_s", std::to_string(i)) &&
                  prefs.SetFloat(runKey + "_f", static_cast<float>(i) * 0.5f);
        if (!ok) _exit(3);
        Ack ack{run, i};
        if (write(fd, &ack, sizeof ack) != sizeof ack) _exit(4);
    }
}

std::string IntegrityCheck(const std::filesystem::path& path) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return "cannot open";
    }
    std::string result;
    sqlite3_exec(
        db, "PRAGMA integrity_check",
        [](void* out, int, char** values, char**) {
            *static_cast<std::string*>(out) += values[0] ? values[0] : "";
            return 0;
        },
        &result, nullptr);
    sqlite3_close(db);
    return result;
}

TEST(SqlitePrefsCrash, AcknowledgedValuesSurviveKillAtRandomInstants) {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("sk_prefs_crash_" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::filesystem::path path = dir / "prefs.db";

    std::mt19937 rng(20261222);
    // Mostly short runs, so kills also land during opening and the first writes.
    std::uniform_int_distribution<int> delayUs(0, 40000);
    std::map<int, int32_t> acked;  // run -> highest acknowledged value

    for (int run = 0; run < kKills; ++run) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            Writer(path, run, fds[1]);
        }
        close(fds[1]);
        // Every other run first waits for one acknowledged write, so that however busy the
        // machine is, half the kills land in the middle of writing; the rest may land anywhere,
        // opening included.
        if (run % 2 == 0) {
            Ack first;
            ASSERT_EQ(read(fds[0], &first, sizeof first), static_cast<ssize_t>(sizeof first));
            acked[first.run] = std::max(acked[first.run], first.value);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "writer ended by itself with status " << WEXITSTATUS(status);

        Ack ack;
        while (read(fds[0], &ack, sizeof ack) == sizeof ack) acked[ack.run] = std::max(acked[ack.run], ack.value);
        close(fds[0]);

        ASSERT_EQ(IntegrityCheck(path), "ok") << "after kill " << run;
        SqlitePrefs prefs(path);
        ASSERT_TRUE(prefs.MovedAsidePath().empty()) << "store was found unusable after kill " << run;
        for (const auto& [r, value] : acked) {
            const std::string key = "run_" + std::to_string(r);
            // A value may be newer than the last acknowledgement (killed between set and report).
            int32_t stored = prefs.GetInt(key, -1);
            ASSERT_GE(stored, value) << key << " after kill " << run;
            ASSERT_GE(std::stoi(prefs.GetString(key + "_s", "-1")), value) << key;
            ASSERT_GE(prefs.GetFloat(key + "_f", -1.0f), static_cast<float>(value) * 0.5f) << key;
        }
    }
    int withWrites = 0;
    for (const auto& [r, v] : acked) withWrites += v > 0 ? 1 : 0;
    // At least the runs that waited for a first write must show one, or the test proves little.
    EXPECT_GE(withWrites, kKills / 2);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace sk
