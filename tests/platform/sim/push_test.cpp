/*
 * Tests simulated push messaging, which takes its messages from JSON files dropped into an inbox
 * directory and keeps its token on disk. Drop writes a file, a later Pump scans the inbox, and a
 * listener gets the parsed message. Files then move to the done or bad subdirectory, so their
 * location shows what became of them. Several tests build a second Simulation on the same
 * directory to see what survives a restart.
 */
#include <gtest/gtest.h>

#include "sim_fixture.h"

namespace sk::sim::test {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

class PushTest : public ::testing::Test {
protected:
    // The listener is attached before the first pump because message files stay in the inbox while
    // nobody listens.
    PushTest() {
        settings_.pushTokenLatencySeconds = 1.0f;
        sim_ = std::make_unique<Simulation>(settings_, dir_.Path(), 5);
        sim_->Push().MessageReceived.Subscribe([this](const PushMessage& m) { messages_.push_back(m); });
    }
    fs::path Inbox() const { return dir_.Path() / "push"; }
    void Drop(const std::string& name, const std::string& text) { WriteFile(Inbox() / name, text); }

    TempDir dir_;
    LogCapture log_;
    SimSettings settings_;
    std::unique_ptr<Simulation> sim_;
    std::vector<PushMessage> messages_;
};

TEST_F(PushTest, TokenIsMadeOnceKeptAndAnnouncedAfterItsLatency) {
    std::vector<std::string> tokens;
    sim_->Push().TokenReceived.Subscribe([&](const std::string& t) { tokens.push_back(t); });
    PumpFor(*sim_, 0.75, 0.25f);
    EXPECT_TRUE(tokens.empty());
    // Runs to 2.75, well past the latency of 1.00, so a repeated announcement would be counted.
    PumpFor(*sim_, 2, 0.25f);
    ASSERT_EQ(tokens.size(), 1u);
    EXPECT_GE(tokens[0].size(), 16u);
    Simulation later(settings_, dir_.Path(), 99);  // another seed: the stored token wins
    EXPECT_EQ(later.Push().Token(), tokens[0]);
    EXPECT_EQ(log_.All().find(tokens[0]), std::string::npos);
}

TEST_F(PushTest, UnreadableStoredTokenIsReplaced) {
    const std::string first = sim_->Push().Token();
    WriteFile(dir_.Path() / "sim" / "push_token", "\x01garbage");
    // This start meets the damaged file, logs one error and makes a new token. The third
    // simulation has another seed yet returns the same token, so the replacement was written to
    // disk.
    Simulation later(settings_, dir_.Path(), 5);
    EXPECT_EQ(log_.errors.size(), 1u);
    EXPECT_GE(later.Push().Token().size(), 16u);
    Simulation third(settings_, dir_.Path(), 6);
    EXPECT_EQ(third.Push().Token(), later.Push().Token());
}

TEST_F(PushTest, AMessageFileIsDeliveredOnceAndMovedToDone) {
    // Written before a.json but expected after it, so the order follows the names and not the time
    // of writing.
    Drop("b.json", R"({"from": "sender-1", "messageId": "m-2",
        "notification": {"title": "Hello", "body": "New levels", "channelId": "news"},
        "link": "https://example.com/x", "data": {"k1": "v1", "k2": "v2"}})");
    Drop("a.json", R"({"from": "sender-1", "messageId": "m-1", "data": {}})");
    Drop("ignored.txt", "{}");
    sim_->Pump(0.1f);
    ASSERT_EQ(messages_.size(), 2u);
    EXPECT_EQ(messages_[0].messageId, "m-1") << "files in name order";
    EXPECT_FALSE(messages_[0].notification);
    EXPECT_FALSE(messages_[0].link);
    EXPECT_TRUE(messages_[0].data.empty());
    const PushMessage& m = messages_[1];
    EXPECT_EQ(m.from, "sender-1");
    ASSERT_TRUE(m.notification);
    EXPECT_EQ(m.notification->title, "Hello");
    EXPECT_EQ(m.notification->body, "New levels");
    EXPECT_EQ(m.notification->channelId, "news");
    EXPECT_EQ(m.link, "https://example.com/x");
    EXPECT_EQ(m.data, (std::map<std::string, std::string>{{"k1", "v1"}, {"k2", "v2"}}));
    EXPECT_TRUE(fs::exists(Inbox() / "done" / "a.json"));
    EXPECT_TRUE(fs::exists(Inbox() / "done" / "b.json"));
    EXPECT_TRUE(fs::exists(Inbox() / "ignored.txt"));
    // Six scan intervals pass with both files in done, and neither is delivered again.
    PumpFor(*sim_, 3, 0.25f);
    EXPECT_EQ(messages_.size(), 2u);

    Drop("a.json", R"({"messageId": "m-3"})");  // the same name again is a new message
    PumpFor(*sim_, 0.5, 0.25f);
    ASSERT_EQ(messages_.size(), 3u);
    // The done directory still holds a.json from the first delivery, so the newcomer gets a number
    // instead of overwriting it.
    EXPECT_TRUE(fs::exists(Inbox() / "done" / "a.1.json"));
    EXPECT_TRUE(log_.errors.empty());
}

// A message already waiting at start, as after a notification tapped while the game was
// closed: frames run before the game listens, and it must still arrive.
TEST_F(PushTest, MessagesWaitingAtStartReachTheFirstListener) {
    Drop("early.json", R"({"messageId": "early"})");
    // The fixture's sim_ watches the same inbox and already has a listener, so it is not pumped in
    // this test; it would take the file first.
    Simulation fresh(settings_, dir_.Path(), 7);
    PumpFor(fresh, 2, 0.25f);
    EXPECT_TRUE(fs::exists(Inbox() / "early.json")) << "nobody listens yet: the message stays";
    std::vector<std::string> got;
    fresh.Push().MessageReceived.Subscribe([&](const PushMessage& m) { got.push_back(m.messageId); });
    PumpFor(fresh, 0.5, 0.25f);
    EXPECT_EQ(got, (std::vector<std::string>{"early"}));
    EXPECT_TRUE(fs::exists(Inbox() / "done" / "early.json"));
}

TEST_F(PushTest, InboxIsScannedAtMostEveryHalfSecond) {
    sim_->Pump(0.1f);  // first scan
    Drop("m.json", R"({"messageId": "m"})");
    // The first scan ran at 0.1, so the next is due at 0.6. These frames end at 0.4, and the two
    // that follow reach 0.6.
    PumpFor(*sim_, 0.3, 0.1f);
    EXPECT_TRUE(messages_.empty());
    PumpFor(*sim_, 0.2, 0.1f);
    EXPECT_EQ(messages_.size(), 1u);
}

TEST_F(PushTest, MalformedFilesAreMovedToBadWithAnErrorLine) {
    // The rows cover broken JSON, a top level that is not an object, values of the wrong type,
    // unknown keys and an empty file. Key names are case-sensitive, so messageID counts as
    // unknown.
    const std::pair<const char*, const char*> cases[] = {
        {"1.json", "{not json"},
        {"2.json", "[1, 2]"},
        {"3.json", R"({"messageId": 7})"},
        {"4.json", R"({"data": {"k": 1}})"},
        {"5.json", R"({"notification": {"title": "t", "colour": "red"}})"},
        {"6.json", R"({"messageID": "typo"})"},
        {"7.json", ""},
    };
    for (const auto& [name, text] : cases) Drop(name, text);
    // A directory with a matching name is rejected too: seven files and this entry make the 8
    // errors counted below, and 9.json is still delivered in the same scan.
    fs::create_directories(Inbox() / "8.json");
    Drop("9.json", R"({"messageId": "good"})");
    sim_->Pump(0.1f);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].messageId, "good");
    EXPECT_EQ(log_.errors.size(), 8u);
    for (const auto& [name, text] : cases) {
        EXPECT_TRUE(fs::exists(Inbox() / "bad" / name)) << name;
        EXPECT_FALSE(fs::exists(Inbox() / name)) << name;
    }
    EXPECT_TRUE(fs::exists(Inbox() / "bad" / "8.json"));
    // Entries are handled in name order with one error line each, so index 2 belongs to 3.json.
    EXPECT_NE(log_.errors[2].find("3.json"), std::string::npos);
    EXPECT_NE(log_.errors[2].find("messageId must be a string"), std::string::npos);
}

}  // namespace
}  // namespace sk::sim::test
