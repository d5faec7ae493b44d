// A transaction of the preference store: its writes are kept together or not at all, even
// when the process dies in the middle of it; a call inside another joins it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/core/log.h"
#include "platform/services/memory_prefs.h"
#include "platform/sqlite/sqlite_prefs.h"

namespace sk {
namespace {

// The process id keeps parallel test processes apart, and removing the directory first clears
// leftovers of an earlier process that had the same id.
std::filesystem::path FreshDir(const char* name) {
    auto dir = std::filesystem::temp_directory_path() / (std::string(name) + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

TEST(PrefsTransaction, AProcessKilledInsideATransactionKeepsNoneOfItsWrites) {
    const auto dir = FreshDir("sk_prefs_tx_");
    const auto path = dir / "prefs.sqlite3";
    {
        // The scope closes this store before the fork, because an open SQLite connection must not
        // be carried into a child process. Parent and child each open their own.
        SqlitePrefs prefs(path);
        ASSERT_TRUE(prefs.Transaction([&] {
            (void)prefs.SetInt("coin", 10);
            (void)prefs.SetInt("gameGroup", 1);
        }));
    }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SqlitePrefs prefs(path);
        (void)prefs.Transaction([&] {
            (void)prefs.SetInt("coin", 20);
            (void)prefs.SetInt("gameGroup", 2);
            raise(SIGKILL);  // between the writes and the commit
        });
        // Reached only if the kill did not happen; WIFSIGNALED is then false and the parent's
        // check fails. _exit also keeps the child from running the test program's exit handlers.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    SqlitePrefs prefs(path);
    // The committed pair 10 and 1 must be back; a 20 or a 2 would mean that part of the broken
    // transaction was kept.
    EXPECT_EQ(prefs.GetInt("coin"), 10);
    EXPECT_EQ(prefs.GetInt("gameGroup"), 1);
    std::filesystem::remove_all(dir);
}

TEST(PrefsTransaction, WritesAreSeenInsideKeptAfterAndNestedCallsJoin) {
    const auto dir = FreshDir("sk_prefs_tx2_");
    SqlitePrefs sqlite(dir / "prefs.sqlite3");
    MemoryPrefs memory;
    // Runs the same checks on both stores, so the in-memory one is held to the SQLite one's
    // behaviour. The casts give the list a single element type.
    for (IPrefs* prefs : {static_cast<IPrefs*>(&sqlite), static_cast<IPrefs*>(&memory)}) {
        bool innerOk = false;
        EXPECT_TRUE(prefs->Transaction([&] {
            (void)prefs->SetInt("star", 2);
            EXPECT_EQ(prefs->GetInt("star"), 2);
            // The inner call reports success while the outer transaction is still open, and its
            // write must be readable once the outer one has returned.
            innerOk = prefs->Transaction([&] { (void)prefs->SetString("s", "x"); });
        }));
        EXPECT_TRUE(innerOk);
        EXPECT_EQ(prefs->GetInt("star"), 2);
        EXPECT_EQ(prefs->GetString("s"), "x");
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace sk
