/*
 * Checks that the in-memory and the SQLite store behave alike behind IPrefs, then what the SQLite
 * store does with the file under it. The contract tests run twice, the bool parameter choosing
 * which store SetUp builds for a fresh fixture. The file tests prepare path_ with raw bytes, plain
 * sqlite3 calls or an earlier store, close that writer, then construct a SqlitePrefs and look at
 * what it kept, moved or logged. The clock and the log sink live outside the fixture, so SetUp
 * installs its own and TearDown takes them out again.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>

#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/services/memory_prefs.h"
#include "platform/sqlite/sqlite_prefs.h"
#include "temp_dir.h"

namespace sk {
namespace {

// The same contract for both stores.
class PrefsContract : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (GetParam()) prefs_ = std::make_unique<SqlitePrefs>(dir_.Path() / "prefs.db");
        else prefs_ = std::make_unique<MemoryPrefs>();
    }
    test::TempDir dir_;
    // Declared after dir_ and so destroyed before it: the SQLite store is closed while its
    // directory object still exists.
    std::unique_ptr<IPrefs> prefs_;
};

TEST_P(PrefsContract, AbsentKeysReadAsTheDefaultAndAreNotWritten) {
    EXPECT_EQ(prefs_->GetInt("theme_0_unlockec_level", 1), 1);
    EXPECT_EQ(prefs_->GetFloat("TaichiTroasCache", 0.25f), 0.25f);
    EXPECT_EQ(prefs_->GetString("missionDay", "none"), "none");
    EXPECT_FALSE(prefs_->HasKey("theme_0_unlockec_level"));
    EXPECT_TRUE(prefs_->AllEntries().empty());
}

TEST_P(PrefsContract, ValuesRoundTripExactly) {
    using namespace std::string_literals;
    // The s suffix keeps the full literal length, so the zero byte and the "tail" after it belong
    // to the value; a store that handled it as a C string would cut it there. The quotes and the
    // SQL text would break a statement built by pasting values in.
    const std::string text = "caf\xc3\xa9 'quoted' \"; DROP TABLE prefs; --\0tail"s;
    // The smallest int, written as a subtraction because 2147483648 does not fit an int literal.
    ASSERT_TRUE(prefs_->SetInt("coin", -2147483647 - 1));
    // 0.1 has no exact binary form, so the equality below holds only if the very same float comes
    // back.
    ASSERT_TRUE(prefs_->SetFloat("f", 0.1f));
    ASSERT_TRUE(prefs_->SetString("s'; --", text));
    ASSERT_TRUE(prefs_->SetString("empty", ""));
    EXPECT_EQ(prefs_->GetInt("coin"), -2147483647 - 1);
    EXPECT_EQ(prefs_->GetFloat("f"), 0.1f);
    EXPECT_EQ(prefs_->GetString("s'; --"), text);
    EXPECT_TRUE(prefs_->HasKey("empty"));
    EXPECT_EQ(prefs_->GetString("empty", "default"), "");
}

// The string "7" is not converted when read as an int: the caller's default -1 comes back. Setting
// the key again with another type replaces the entry, so the listing holds one row and not one per
// type.
TEST_P(PrefsContract, AKeyHoldsOneTypeAndAnotherTypeReadsAsDefault) {
    ASSERT_TRUE(prefs_->SetString("k", "7"));
    EXPECT_EQ(prefs_->GetInt("k", -1), -1);
    ASSERT_TRUE(prefs_->SetInt("k", 7));
    EXPECT_EQ(prefs_->GetString("k", "d"), "d");
    EXPECT_EQ(prefs_->GetInt("k"), 7);
    ASSERT_EQ(prefs_->AllEntries().size(), 1u);
}

TEST_P(PrefsContract, DeleteAndListing) {
    ASSERT_TRUE(prefs_->SetInt("b", 2));
    ASSERT_TRUE(prefs_->SetFloat("a", 1.5f));
    ASSERT_TRUE(prefs_->SetString("c", "x"));
    // The keys went in as b, a, c and must come back sorted by key, which is what the fixed
    // indexes below rely on.
    auto all = prefs_->AllEntries();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].key, "a");
    EXPECT_EQ(all[0].type, PrefType::Float);
    EXPECT_EQ(all[0].floatValue, 1.5f);
    EXPECT_EQ(all[1].intValue, 2);
    EXPECT_EQ(all[2].stringValue, "x");

    // Both sides are parsed before comparing, so spacing and key order in the dump do not matter.
    // 1.5 is exact in binary and survives the trip through text.
    nlohmann::json dump = nlohmann::json::parse(PrefsToJson(*prefs_));
    EXPECT_EQ(dump, nlohmann::json::parse(R"({"a": 1.5, "b": 2, "c": "x"})"));

    ASSERT_TRUE(prefs_->DeleteKey("b"));
    EXPECT_FALSE(prefs_->HasKey("b"));
    // Deleting an absent key counts as success; false is left to mean that the store could not do
    // it.
    EXPECT_TRUE(prefs_->DeleteKey("never"));
    ASSERT_TRUE(prefs_->DeleteAll());
    EXPECT_TRUE(prefs_->AllEntries().empty());
}

INSTANTIATE_TEST_SUITE_P(Stores, PrefsContract, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Sqlite" : "Memory"; });

// Recovery of unusable files: the file is kept aside, never silently replaced.
class SqlitePrefsFiles : public ::testing::Test {
protected:
    // The sink captures this and the clock is a member, so both must be taken out before the
    // fixture dies. Only error lines are collected; the tests count them.
    void SetUp() override {
        SetClock(&clock_);
        previous_ = SetLogSink([this](LogLevel level, std::string_view line) {
            if (level == LogLevel::Error) errors_.emplace_back(line);
        });
    }
    void TearDown() override {
        SetLogSink(previous_);
        SetClock(nullptr);
    }
    // The temporary stream truncates the file and closes at the end of the statement, so a store
    // opened next sees exactly these bytes.
    void Write(const std::string& bytes) {
        std::ofstream(path_, std::ios::binary) << bytes;
    }
    // A file that cannot be opened reads as an empty string, not as a failure.
    static std::string Read(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    test::TempDir dir_;
    std::filesystem::path path_ = dir_.Path() / "prefs.db";
    // Time stands still at 2026-03-04 05:06:07, which makes the name of a moved file predictable:
    // bad-20260304-050607.
    ManualClock clock_{ToUnixMs(DateTime{2026, 3, 4, 5, 6, 7, 0})};
    LogSink previous_;
    std::vector<std::string> errors_;
};

TEST_F(SqlitePrefsFiles, ValuesSurviveReopening) {
    {
        SqlitePrefs prefs(path_);
        ASSERT_TRUE(prefs.SetInt("coin", 120));
        ASSERT_TRUE(prefs.SetString("device_no", "Model_1_2"));
    }
    // The first store is already destroyed, so these values can only come from the file.
    SqlitePrefs prefs(path_);
    EXPECT_TRUE(prefs.IsPersistent());
    EXPECT_EQ(prefs.GetInt("coin"), 120);
    EXPECT_EQ(prefs.GetString("device_no"), "Model_1_2");
    EXPECT_TRUE(prefs.MovedAsidePath().empty());
    EXPECT_TRUE(errors_.empty());
}

TEST_F(SqlitePrefsFiles, AFileThatIsNotAStoreIsMovedAsideWithTheTimeInItsName) {
    const std::string junk = "this is not a database at all, but someone's notes.\n" + std::string(5000, 'x');
    Write(junk);
    SqlitePrefs prefs(path_);
    ASSERT_EQ(prefs.MovedAsidePath().filename(), "prefs.db.bad-20260304-050607");
    EXPECT_EQ(Read(prefs.MovedAsidePath()), junk);
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_NE(errors_[0].find("moved to"), std::string::npos);
    // After the move a new, empty store takes the old path: it is persistent, gives defaults and
    // accepts writes.
    EXPECT_TRUE(prefs.IsPersistent());
    EXPECT_EQ(prefs.GetInt("coin", 3), 3);
    EXPECT_TRUE(prefs.SetInt("coin", 4));
}

TEST_F(SqlitePrefsFiles, AForeignDatabaseIsMovedAsideUnchanged) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE notes(t TEXT); INSERT INTO notes VALUES('keep me');", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    // Read after sqlite3_close, when the bytes are final. Comparing them with the moved file shows
    // that looking into a valid database with the wrong table did not write to it.
    const std::string before = Read(path_);

    SqlitePrefs prefs(path_);
    ASSERT_FALSE(prefs.MovedAsidePath().empty());
    EXPECT_EQ(Read(prefs.MovedAsidePath()), before);
    EXPECT_EQ(errors_.size(), 1u);
}

TEST_F(SqlitePrefsFiles, ACorruptStoreIsMovedAsideAndASecondOneGetsItsOwnName) {
    {
        SqlitePrefs prefs(path_);
        for (int i = 0; i < 400; ++i) ASSERT_TRUE(prefs.SetString("key" + std::to_string(i), std::string(200, 'v')));
    }
    // Damage the pages after the header, keeping the file recognisable as SQLite.
    std::string bytes = Read(path_);
    ASSERT_GT(bytes.size(), 8192u);
    // Starts at byte 4196 and flips bits in every seventh byte. The 100-byte SQLite header at the
    // start stays whole, so the damage has to be found by checking the content and not the file
    // type.
    for (size_t i = 4096 + 100; i < bytes.size(); i += 7) bytes[i] = static_cast<char>(bytes[i] ^ 0x5a);
    Write(bytes);
    std::filesystem::path first;
    {
        SqlitePrefs prefs(path_);
        first = prefs.MovedAsidePath();
        ASSERT_FALSE(first.empty());
        EXPECT_FALSE(prefs.HasKey("key1"));
    }
    // Overwrites the new store that took the path. The clock has not moved, so the plain timestamp
    // name is already taken and the second file needs a different one, or it would replace the
    // first.
    Write("garbage again, same second");
    SqlitePrefs prefs(path_);
    EXPECT_FALSE(prefs.MovedAsidePath().empty());
    EXPECT_NE(prefs.MovedAsidePath(), first);
    EXPECT_TRUE(std::filesystem::exists(first));
}

// SQLite does not create missing directories, so the open fails. Writes still return true here
// although they live in memory only; IsPersistent is what tells the caller.
TEST_F(SqlitePrefsFiles, AnUnopenablePathFallsBackToMemoryWithAnError) {
    SqlitePrefs prefs(dir_.Path() / "missing_dir" / "prefs.db");
    EXPECT_FALSE(prefs.IsPersistent());
    EXPECT_FALSE(errors_.empty());
    EXPECT_TRUE(prefs.SetInt("coin", 5));
    EXPECT_EQ(prefs.GetInt("coin"), 5);
}

TEST_F(SqlitePrefsFiles, ReadingAnAbsentKeyLeavesTheFileUnchanged) {
    { SqlitePrefs prefs(path_); }
    // Taken after the first store has created the file and closed. Opening, reading absent keys
    // and closing must change neither the bytes nor the modification time.
    auto before = std::filesystem::last_write_time(path_);
    const std::string bytes = Read(path_);
    {
        SqlitePrefs prefs(path_);
        (void)prefs.GetInt("never", 1);
        (void)prefs.GetString("never2");
    }
    EXPECT_EQ(Read(path_), bytes);
    EXPECT_EQ(std::filesystem::last_write_time(path_), before);
}

}  // namespace
}  // namespace sk
