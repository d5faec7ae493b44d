#include <gtest/gtest.h>

#include <fstream>

#include "platform/assets/download_cache.h"
#include "platform/core/log.h"
#include "platform/services/temp_dir.h"

namespace sk {
namespace {

class DownloadCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = SetLogSink([](LogLevel, std::string_view) {});
    }
    void TearDown() override { SetLogSink(previous_); }

    std::filesystem::path Dir() const { return tmp_.Path() / "cache"; }
    std::filesystem::path Index() const { return tmp_.Path() / "cache-index.json"; }
    std::unique_ptr<DownloadCache> Open(uint64_t budget = 1000) const {
        return std::make_unique<DownloadCache>(Dir(), Index(), budget);
    }
    static void Put(DownloadCache& c, const std::string& address, size_t size, const std::string& group = "") {
        CachedFile f;
        f.group = group;
        f.etag = "\"" + address + "\"";
        std::string error;
        ASSERT_TRUE(c.Store(address, std::string(size, 'x'), f, error)) << error;
    }
    bool Has(const std::string& address) const { return std::filesystem::exists(Dir() / address); }

    test::TempDir tmp_;
    LogSink previous_;
};

// A level is a prefab and its images (one group); the budget removes whole groups, least
// recently used first, and never one that is held.
TEST_F(DownloadCacheTest, TheBudgetEvictsWholeGroupsLeastRecentlyUsedFirstButNeverAHeldOne) {
    auto c = Open(1000);
    Put(*c, "L1.prefab", 100);
    Put(*c, "L1/picture.jpg", 200, "L1.prefab");
    Put(*c, "L2.prefab", 100);
    Put(*c, "L2/picture.jpg", 200, "L2.prefab");
    Put(*c, "L3.prefab", 100);
    Put(*c, "L3/picture.jpg", 200, "L3.prefab");
    EXPECT_EQ(c->TotalBytes(), 900u);
    c->Touch("L1.prefab");  // L1 is used again: L2 is now the oldest
    {
        std::shared_ptr<void> held = c->Hold("L2.prefab");  // ... but in use
        Put(*c, "L4.prefab", 300);
        EXPECT_TRUE(Has("L2.prefab") && Has("L2/picture.jpg"));
        EXPECT_FALSE(Has("L3.prefab") || Has("L3/picture.jpg"));  // the oldest group not held
        EXPECT_TRUE(Has("L1.prefab") && Has("L1/picture.jpg"));
        EXPECT_EQ(c->TotalBytes(), 900u);
    }
    Put(*c, "L5.prefab", 300);  // L2 is free again and the oldest
    EXPECT_FALSE(Has("L2.prefab") || Has("L2/picture.jpg"));
    EXPECT_TRUE(Has("L4.prefab") && Has("L5.prefab") && Has("L1.prefab"));
    EXPECT_LE(c->TotalBytes(), 1000u);

    // The order survives a restart.
    c = Open(1000);
    EXPECT_EQ(c->TotalBytes(), 900u);
    Put(*c, "L6.prefab", 300);
    EXPECT_FALSE(Has("L1.prefab") || Has("L1/picture.jpg"));
    EXPECT_TRUE(Has("L4.prefab") && Has("L5.prefab") && Has("L6.prefab"));
}

// What is in use stays past the budget, and only while it is: released, it goes at the next
// Flush (not on the thread that lets it go); left over the budget by a run that ended while
// it was held, it goes at the next start.
TEST_F(DownloadCacheTest, WhatIsInUseStaysPastTheBudgetUntilItIsReleased) {
    auto c = Open(250);
    std::shared_ptr<void> held = c->Hold("A.prefab");
    Put(*c, "A.prefab", 100);
    Put(*c, "A/picture.jpg", 200, "A.prefab");  // the group being stored is never its own victim
    EXPECT_TRUE(Has("A.prefab") && Has("A/picture.jpg"));
    EXPECT_EQ(c->TotalBytes(), 300u);
    c->Flush();
    EXPECT_EQ(c->TotalBytes(), 300u);  // still held
    held.reset();
    EXPECT_TRUE(Has("A/picture.jpg"));
    c->Flush();
    EXPECT_FALSE(Has("A.prefab") || Has("A/picture.jpg"));
    EXPECT_EQ(c->TotalBytes(), 0u);

    // Held over the budget when the run is killed: its index names 300 bytes for a budget of 250.
    held = c->Hold("B.prefab");
    Put(*c, "B.prefab", 100);
    Put(*c, "B/picture.jpg", 200, "B.prefab");
    c = Open(1000);  // a start with room for it keeps it ...
    EXPECT_EQ(c->TotalBytes(), 300u);
    c = Open(250);  // ... one with less does not
    EXPECT_EQ(c->TotalBytes(), 0u);
    EXPECT_FALSE(Has("B.prefab") || Has("B/picture.jpg"));
    held.reset();  // the token outlives the cache it came from
}

TEST_F(DownloadCacheTest, RemovingAnAddressRemovesItsGroup) {
    auto c = Open();
    Put(*c, "L1.prefab", 10);
    Put(*c, "L1/picture.jpg", 10, "L1.prefab");
    Put(*c, "L1/items.png", 10, "L1.prefab");
    Put(*c, "other.png", 10);
    std::string error;
    ASSERT_TRUE(c->Remove("L1.prefab", error)) << error;
    EXPECT_FALSE(Has("L1.prefab") || Has("L1/picture.jpg") || Has("L1/items.png"));
    EXPECT_TRUE(Has("other.png"));
    EXPECT_FALSE(Open()->Find("L1/items.png"));
}

// What a kill can leave behind, and what the next start makes of it.
TEST_F(DownloadCacheTest, AtStartOnlyFilesThatMatchTheIndexAreKept) {
    {
        auto c = Open();
        Put(*c, "kept.prefab", 10);
        Put(*c, "cut.jpg", 50);
        Put(*c, "gone.png", 10);
    }
    auto write = [&](const std::string& address, const std::string& bytes) {
        std::ofstream(Dir() / address, std::ios::binary) << bytes;
    };
    write("cut.jpg", std::string(20, 'x'));             // shorter than indexed
    write("unindexed.prefab", "{}");                    // written, the index not yet
    write("kept.prefab.tmp-123-4", "half");             // a write that never finished
    std::ofstream(tmp_.Path() / "cache-index.json.tmp-123-5") << "{";  // so was this one
    std::filesystem::remove(Dir() / "gone.png");        // indexed, file removed
    auto c = Open();
    EXPECT_TRUE(c->Find("kept.prefab"));
    EXPECT_EQ(c->Find("kept.prefab")->etag, "\"kept.prefab\"");
    EXPECT_FALSE(c->Find("cut.jpg"));
    EXPECT_FALSE(c->Find("gone.png"));
    EXPECT_FALSE(c->Find("unindexed.prefab"));
    EXPECT_FALSE(Has("cut.jpg") || Has("unindexed.prefab") || Has("kept.prefab.tmp-123-4"));
    EXPECT_FALSE(std::filesystem::exists(tmp_.Path() / "cache-index.json.tmp-123-5"));
    EXPECT_EQ(c->TotalBytes(), 10u);
}

TEST_F(DownloadCacheTest, ADamagedIndexStartsAnEmptyCache) {
    for (const std::string& damage : {std::string("{\"version\": 1, \"clock\": 3, \"files\": {\"a.png"), std::string(""),
                                      std::string("[1, 2]"), std::string("{\"version\": 99, \"clock\": 1, \"files\": {}}")}) {
        {
            auto c = Open();
            Put(*c, "a.png", 10);
        }
        std::ofstream(Index(), std::ios::binary) << damage;
        auto c = Open();
        EXPECT_FALSE(c->Find("a.png")) << damage;
        EXPECT_FALSE(Has("a.png")) << damage;
        Put(*c, "b.png", 10);  // and it works from there
        EXPECT_TRUE(Open()->Find("b.png")) << damage;
    }
}

TEST_F(DownloadCacheTest, AFileChangedBehindTheIndexIsNotServed) {
    auto c = Open();
    Put(*c, "a.png", 10);
    std::ofstream(Dir() / "a.png", std::ios::binary) << "short";
    EXPECT_FALSE(c->Find("a.png"));
    EXPECT_FALSE(Has("a.png"));
}

}  // namespace
}  // namespace sk
