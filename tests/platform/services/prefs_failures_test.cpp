// A store that cannot be written: a read-only file, a disk that fills up, a process killed in
// the middle of writes that belong together. Nothing stored is lost, nothing is silent.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/log.h"
#include "platform/sqlite/sqlite_prefs.h"
#include "platform/sqlite/write_behind_prefs.h"
#include "temp_dir.h"

namespace sk {
namespace {

// The default SQLite file system with one switch: while `full` is set every write fails as
// on a full disk (SQLITE_FULL). Registered as the default for the fixture's lifetime.
class FullDiskVfs {
public:
    FullDiskVfs() {
        base_ = sqlite3_vfs_find(nullptr);
        vfs_ = *base_;
        vfs_.zName = "sk-full-disk";
        vfs_.szOsFile = static_cast<int>(sizeof(File)) + base_->szOsFile;
        vfs_.pAppData = this;
        vfs_.xOpen = &Open;
        methods_ = {};
        sqlite3_vfs_register(&vfs_, 1);
        g_self = this;
    }
    ~FullDiskVfs() {
        sqlite3_vfs_register(base_, 1);
        sqlite3_vfs_unregister(&vfs_);
        g_self = nullptr;
    }
    std::atomic<bool> full{false};

private:
    struct File {
        sqlite3_file base;
        sqlite3_file* real;
    };
    static File* F(sqlite3_file* f) { return reinterpret_cast<File*>(f); }
    static sqlite3_file* R(sqlite3_file* f) { return F(f)->real; }

    static int Open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
        auto* self = static_cast<FullDiskVfs*>(vfs->pAppData);
        File* f = F(file);
        f->real = reinterpret_cast<sqlite3_file*>(f + 1);
        const int rc = self->base_->xOpen(self->base_, name, f->real, flags, outFlags);
        if (rc != SQLITE_OK || !f->real->pMethods) {
            f->base.pMethods = nullptr;
            return rc;
        }
        self->methods_ = *f->real->pMethods;
        self->methods_.xClose = [](sqlite3_file* x) { return R(x)->pMethods->xClose(R(x)); };
        self->methods_.xRead = [](sqlite3_file* x, void* b, int n, sqlite3_int64 o) {
            return R(x)->pMethods->xRead(R(x), b, n, o);
        };
        self->methods_.xWrite = [](sqlite3_file* x, const void* b, int n, sqlite3_int64 o) {
            if (g_self && g_self->full) return SQLITE_FULL;
            return R(x)->pMethods->xWrite(R(x), b, n, o);
        };
        self->methods_.xTruncate = [](sqlite3_file* x, sqlite3_int64 n) { return R(x)->pMethods->xTruncate(R(x), n); };
        self->methods_.xSync = [](sqlite3_file* x, int fl) { return R(x)->pMethods->xSync(R(x), fl); };
        self->methods_.xFileSize = [](sqlite3_file* x, sqlite3_int64* n) { return R(x)->pMethods->xFileSize(R(x), n); };
        self->methods_.xLock = [](sqlite3_file* x, int l) { return R(x)->pMethods->xLock(R(x), l); };
        self->methods_.xUnlock = [](sqlite3_file* x, int l) { return R(x)->pMethods->xUnlock(R(x), l); };
        self->methods_.xCheckReservedLock = [](sqlite3_file* x, int* o) {
            return R(x)->pMethods->xCheckReservedLock(R(x), o);
        };
        self->methods_.xFileControl = [](sqlite3_file* x, int op, void* a) {
            return R(x)->pMethods->xFileControl(R(x), op, a);
        };
        self->methods_.xSectorSize = [](sqlite3_file* x) { return R(x)->pMethods->xSectorSize(R(x)); };
        self->methods_.xDeviceCharacteristics = [](sqlite3_file* x) {
            return R(x)->pMethods->xDeviceCharacteristics(R(x));
        };
        self->methods_.xShmMap = [](sqlite3_file* x, int p, int sz, int e, void volatile** out) {
            return R(x)->pMethods->xShmMap(R(x), p, sz, e, out);
        };
        self->methods_.xShmLock = [](sqlite3_file* x, int o, int n, int fl) {
            return R(x)->pMethods->xShmLock(R(x), o, n, fl);
        };
        self->methods_.xShmBarrier = [](sqlite3_file* x) { R(x)->pMethods->xShmBarrier(R(x)); };
        self->methods_.xShmUnmap = [](sqlite3_file* x, int d) { return R(x)->pMethods->xShmUnmap(R(x), d); };
        // No memory-mapped reads: every page goes through xRead and xWrite.
        self->methods_.iVersion = 2;
        f->base.pMethods = &self->methods_;
        return SQLITE_OK;
    }

    static inline FullDiskVfs* g_self = nullptr;
    sqlite3_vfs* base_ = nullptr;
    sqlite3_vfs vfs_{};
    sqlite3_io_methods methods_{};
};

class PrefsFailures : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = SetLogSink([this](LogLevel level, std::string_view line) {
            if (level == LogLevel::Error) errors_.emplace_back(line);
        });
    }
    void TearDown() override { SetLogSink(previous_); }
    void Store(const std::vector<std::pair<std::string, int>>& values) {
        SqlitePrefs prefs(path_);
        for (const auto& [k, v] : values) ASSERT_TRUE(prefs.SetInt(k, v));
    }

    test::TempDir dir_;
    std::filesystem::path path_ = dir_.Path() / "prefs.sqlite3";
    LogSink previous_;
    std::vector<std::string> errors_;
};

// Runs `check` in a child process without root's right to write any file, so that a file at
// mode 0444 is read-only to it; the child's exit status is the number of failed checks.
int InUnprivilegedChild(const std::function<int()>& check) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(100);
        _exit(check());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 200;
}

TEST_F(PrefsFailures, AReadOnlyStoreIsKeptAndReadAndItsWritesWaitInMemory) {
    Store({{"coin", 170}, {"theme_0_unlockec_level", 3}});
    const std::string device = "Model_1_2";
    ASSERT_TRUE(SqlitePrefs(path_).SetString("device_no", device));
    std::filesystem::permissions(dir_.Path(), std::filesystem::perms::all);
    std::filesystem::permissions(path_, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                            std::filesystem::perms::others_read);
    const int failed = InUnprivilegedChild([&] {
        int bad = 0;
        std::vector<std::string> errors;
        SetLogSink([&](LogLevel level, std::string_view line) {
            if (level == LogLevel::Error) errors.emplace_back(line);
        });
        SqlitePrefs prefs(path_);
        bad += !prefs.MovedAsidePath().empty();
        bad += prefs.GetInt("coin") != 170;
        bad += prefs.GetInt("theme_0_unlockec_level") != 3;
        bad += prefs.GetString("device_no") != device;
        bad += prefs.Problem() != SaveProblem::ReadOnly;
        bad += prefs.TakeNotice() != SaveProblem::ReadOnly;
        bad += prefs.TakeNotice() != SaveProblem::None;  // told once
        bad += prefs.SetInt("coin", 180);                 // not durable: false
        bad += prefs.GetInt("coin") != 180;               // but kept for this run
        bad += errors.size() != 1;
        return bad;
    });
    EXPECT_EQ(failed, 0);
    // The game's store over the same file: told once, values kept for the run, file unchanged.
    const int failedBehind = InUnprivilegedChild([&] {
        int bad = 0;
        int errors = 0;
        SetLogSink([&](LogLevel level, std::string_view) { errors += level == LogLevel::Error; });
        {
            WriteBehindPrefs prefs(std::make_unique<SqlitePrefs>(path_));
            bad += prefs.GetInt("coin") != 170;
            bad += prefs.TakeNotice() != SaveProblem::ReadOnly;
            (void)prefs.SetInt("coin", 190);
            prefs.EndFrame();
            prefs.EndFrame();
            bad += prefs.GetInt("coin") != 190;
            bad += prefs.TakeNotice() != SaveProblem::None;  // told once
        }
        bad += errors != 1;
        return bad;
    });
    EXPECT_EQ(failedBehind, 0);
    EXPECT_TRUE(std::filesystem::exists(path_));
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all);
    SqlitePrefs after(path_);
    EXPECT_EQ(after.GetInt("coin"), 170);
    EXPECT_EQ(after.GetString("device_no"), device);
}

TEST_F(PrefsFailures, AFullDiskKeepsWhatWasStoredTellsOnceAndWritesWhenSpaceReturns) {
    FullDiskVfs vfs;
    SqlitePrefs prefs(path_);
    ASSERT_TRUE(prefs.SetInt("coin", 170));
    ASSERT_TRUE(prefs.SetInt("theme_0_unlockec_level", 3));
    vfs.full = true;
    for (int i = 0; i < 50; ++i) EXPECT_FALSE(prefs.SetInt("coin", 171 + i));
    EXPECT_FALSE(prefs.Transaction([&] {
        (void)prefs.SetInt("theme_0_unlockec_level", 4);
        (void)prefs.DeleteKey("gone");
    }));
    EXPECT_EQ(prefs.GetInt("coin"), 220);
    EXPECT_EQ(prefs.GetInt("theme_0_unlockec_level"), 4);
    EXPECT_EQ(prefs.Problem(), SaveProblem::Failing);
    EXPECT_EQ(prefs.TakeNotice(), SaveProblem::Failing);
    EXPECT_EQ(prefs.TakeNotice(), SaveProblem::None);
    EXPECT_EQ(errors_.size(), 1u) << "one line, not one per write";
    EXPECT_FALSE(prefs.RetryPending());
    {
        SqlitePrefs before(path_, PrefsOpenMode::Inspect);
        EXPECT_EQ(before.GetInt("coin"), 170) << "what was stored before stays";
    }
    vfs.full = false;
    EXPECT_TRUE(prefs.RetryPending());
    EXPECT_EQ(prefs.Problem(), SaveProblem::None);
    SqlitePrefs reopened(path_, PrefsOpenMode::Inspect);
    EXPECT_EQ(reopened.GetInt("coin"), 220);
    EXPECT_EQ(reopened.GetInt("theme_0_unlockec_level"), 4);
}

// The game's store meets the full disk on its writer thread. The main thread hears of it
// once (the notice and one error line, logged there, not on the writer), reads on with the
// values it set, and what was stored before stays; when space returns a retry stores it all.
TEST_F(PrefsFailures, AFullDiskOnTheWriterThreadIsToldOnceOnTheMainThreadAndRetried) {
    FullDiskVfs vfs;
    std::vector<std::thread::id> errorThreads;
    (void)SetLogSink([&](LogLevel level, std::string_view line) {
        if (level != LogLevel::Error) return;
        errors_.emplace_back(line);
        errorThreads.push_back(std::this_thread::get_id());
    });
    WriteBehindPrefs prefs(std::make_unique<SqlitePrefs>(path_));
    (void)prefs.SetInt("coin", 170);
    (void)prefs.SetInt("theme_0_unlockec_level", 3);
    prefs.Flush();
    vfs.full = true;
    for (int i = 0; i < 50; ++i) {
        (void)prefs.SetInt("coin", 171 + i);
        prefs.EndFrame();
    }
    (void)prefs.Transaction([&] {
        (void)prefs.SetInt("theme_0_unlockec_level", 4);
        (void)prefs.DeleteKey("gone");
    });
    prefs.Flush();
    EXPECT_EQ(prefs.GetInt("coin"), 220);
    EXPECT_EQ(prefs.GetInt("theme_0_unlockec_level"), 4);
    EXPECT_EQ(prefs.TakeNotice(), SaveProblem::Failing);
    EXPECT_EQ(prefs.TakeNotice(), SaveProblem::None);
    ASSERT_EQ(errors_.size(), 1u) << "one line, not one per frame";
    EXPECT_EQ(errorThreads[0], std::this_thread::get_id());
    prefs.RetryPending();  // still full: nothing changes, nothing more is said
    prefs.Flush();
    EXPECT_EQ(errors_.size(), 1u);
    EXPECT_EQ(prefs.TakeNotice(), SaveProblem::None);
    EXPECT_EQ(SqlitePrefs(path_, PrefsOpenMode::Inspect).GetInt("coin"), 170) << "what was stored before stays";
    vfs.full = false;
    prefs.RetryPending();  // no new write: the retry alone stores what waited
    prefs.Flush();
    SqlitePrefs reopened(path_, PrefsOpenMode::Inspect);
    EXPECT_EQ(reopened.GetInt("coin"), 220);
    EXPECT_EQ(reopened.GetInt("theme_0_unlockec_level"), 4);
    // Saving works again, and a second full disk is told again.
    (void)prefs.SetInt("coin", 300);
    prefs.Flush();
    EXPECT_EQ(SqlitePrefs(path_, PrefsOpenMode::Inspect).GetInt("coin"), 300);
    vfs.full = true;
    (void)prefs.SetInt("coin", 301);
    prefs.Flush();
    EXPECT_EQ(errors_.size(), 2u);
    vfs.full = false;
}

// Writes in one transaction, then a kill before it ends: none of them is stored.
TEST_F(PrefsFailures, ATransactionKilledHalfWayLeavesNoneOfItsWrites) {
    Store({{"coin", 100}, {"box", 2}});
    const pid_t pid = fork();
    if (pid == 0) {
        SqlitePrefs prefs(path_);
        (void)prefs.Transaction([&] {
            (void)prefs.SetInt("coin", 150);
            (void)prefs.SetInt("box", 0);
            _exit(9);
        });
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 9);
    SqlitePrefs prefs(path_);
    EXPECT_EQ(prefs.GetInt("coin"), 100);
    EXPECT_EQ(prefs.GetInt("box"), 2);
    EXPECT_TRUE(prefs.Transaction([&] {
        EXPECT_TRUE(prefs.SetInt("coin", 150));
        EXPECT_TRUE(prefs.Transaction([&] { EXPECT_TRUE(prefs.SetInt("box", 0)); }));  // nested: one unit
    }));
    SqlitePrefs again(path_);
    EXPECT_EQ(again.GetInt("coin"), 150);
    EXPECT_EQ(again.GetInt("box"), 0);
}

// Numbers as another program (or an overflowing count) may have left them.
TEST_F(PrefsFailures, StoredNumbersOutsideTheIntRangeOrAsTextAreClampedOrDefaultedWithOneLine) {
    Store({{"seed", 1}});
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "INSERT INTO prefs VALUES('big', 0, 1099511627876, NULL, NULL);"
                           "INSERT INTO prefs VALUES('low', 0, -1099511627876, NULL, NULL);"
                           "INSERT INTO prefs VALUES('text', 0, 'lots', NULL, NULL);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    SqlitePrefs prefs(path_);
    const struct {
        const char* key;
        int value;
        const char* logged;
    } cases[] = {
        {"big", INT32_MAX, "1099511627876"},
        {"low", INT32_MIN, "-1099511627876"},
        {"text", 7, "holds text"},
    };
    for (const auto& c : cases) {
        errors_.clear();
        EXPECT_EQ(prefs.GetInt(c.key, 7), c.value) << c.key;
        ASSERT_EQ(errors_.size(), 1u) << c.key;
        EXPECT_NE(errors_[0].find(c.logged), std::string::npos) << errors_[0];
        EXPECT_NE(errors_[0].find(c.key), std::string::npos) << errors_[0];
        EXPECT_EQ(prefs.GetInt(c.key, 7), c.value);
        EXPECT_EQ(errors_.size(), 1u) << "one line per key, not one per read";
    }
    // The game's store reads the same from memory: clamped, and the text as the default.
    WriteBehindPrefs behind(std::make_unique<SqlitePrefs>(path_));
    for (const auto& c : cases) EXPECT_EQ(behind.GetInt(c.key, 7), c.value) << c.key;
    EXPECT_EQ(behind.GetInt("seed"), 1);
}

// An integrity failure is logged with what SQLite found, and Inspect mode never moves it.
TEST_F(PrefsFailures, InspectingADamagedStoreLeavesItAndSaysWhatIsWrong) {
    {
        SqlitePrefs prefs(path_);
        for (int i = 0; i < 400; ++i) ASSERT_TRUE(prefs.SetString("key" + std::to_string(i), std::string(200, 'v')));
    }
    std::string bytes;
    {
        std::ifstream in(path_, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Keys out of order: every page still reads, the tree is wrong.
    for (const char* key : {"key10", "key20", "key30"}) {
        const size_t at = bytes.find(key);
        ASSERT_NE(at, std::string::npos);
        bytes.replace(at, 3, "zzz");
    }
    std::ofstream(path_, std::ios::binary) << bytes;
    {
        SqlitePrefs inspect(path_, PrefsOpenMode::Inspect);
        EXPECT_FALSE(inspect.OpenProblem().empty());
        EXPECT_NE(inspect.OpenProblem().find("integrity check failed: "), std::string::npos) << inspect.OpenProblem();
        EXPECT_NE(inspect.OpenProblem().find("; "), std::string::npos) << "more than the first line";
        EXPECT_TRUE(inspect.AllEntries().empty());
    }
    for (const auto& e : std::filesystem::directory_iterator(dir_.Path()))
        EXPECT_EQ(e.path().filename().string().find(".bad-"), std::string::npos) << "moved aside: " << e.path();
    std::ifstream in(path_, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes) << "the file is left as it was";
}

}  // namespace
}  // namespace sk
