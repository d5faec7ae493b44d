/*
 * Checks the log lines written for a delivered push message, the star rating dialog and the
 * feedback form. The dialog and the form are driven by direct calls, with the dialog's effects
 * replaced by counters, and are judged by their step or panel and by the requests left in the HTTP
 * fake. A rating can go out as two records, one to the event server and one to the log server, so
 * the tests count both.
 */
#include "telemetry/log_manager.h"
#include "telemetry/ls_event_manager.h"
#include "telemetry/message_manager.h"
#include "telemetry/rate_flow.h"
#include "telemetry_fixture.h"

namespace telemetry_test {
namespace {

using Lines = std::vector<std::string>;

TEST(MessageManagerLines, DataOnlyMessageWritesTheSenderTwice) {
    sk::sim::PushMessage m;
    m.from = "sender-1";
    m.messageId = "m-1";
    m.data = {{"k1", "v1"}, {"k2", "v2"}};
    // With data present the sender appears again as its own from: line ahead of the data block,
    // which has one indented line per pair.
    EXPECT_EQ(MessageManager::MessageLines(m),
              (Lines{"MessageManager::Received a new message from: sender-1", "MessageManager::Message ID: m-1",
                     "from: sender-1", "data:", "  k1: v1", "  k2: v2"}));
}

TEST(MessageManagerLines, NotificationLinkAndNoData) {
    sk::sim::PushMessage m;
    m.messageId = "m-2";
    m.notification = sk::sim::PushNotification{"Hello", "New levels", std::string("news")};
    m.link = "https://example.com/x";
    // With from and data both empty, neither block is written; the Received line still appears
    // with nothing after its colon.
    EXPECT_EQ(MessageManager::MessageLines(m),
              (Lines{"MessageManager::Received a new message from: ", "MessageManager::Message ID: m-2",
                     "title: Hello", "body: New levels", "android channel_id: news", "link: https://example.com/x"}));
    // Without a channel its line goes away instead of staying empty: six lines become five.
    m.notification->channelId.reset();
    const Lines lines = MessageManager::MessageLines(m);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "data:"), 0);
    EXPECT_EQ(lines.size(), 5u);
}

class PushTest : public SceneFixture {};

TEST_F(PushTest, DeliveredMessagesAreLoggedAndTheTokenIsNot) {
    Add<MessageManager>("MessageManager");
    Frame();
    std::filesystem::create_directories(sim->Push().InboxDir());
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // frame can read it.
    std::ofstream(sim->Push().InboxDir() / "a.json") << R"({"from":"s","messageId":"m-9","data":{}})";
    Run(2.0f);
    EXPECT_TRUE(log.Contains("MessageManager::Message ID: m-9"));
    EXPECT_TRUE(log.Contains("MessageManager::Received Registration Token: "));
    EXPECT_FALSE(log.Contains(sim->Push().Token()));
    scene->root().children()[0]->Destroy();
    Frame();
    EXPECT_EQ(sim->Push().MessageReceived.SubscriberCount(), 0u) << "no call into a freed listener";
}

class RateTest : public SceneFixture {
protected:
    RateTest() {
        hub = Add<LSEventManager>("LSEventManager");
        logs = Add<LogManager>("LogManager");
        Frame();  // the start-up heartbeat, answered, so later log records go out at once
        // Answering only queues; Pump then runs the callbacks, and the list is cleared last so
        // that the counts below begin at zero.
        for (size_t i = 0; i < http.requests.size(); ++i) http.AnswerOk(i);
        http.Pump();
        http.requests.clear();
        fx.removeDialog = [this] { ++removals; };
        fx.playStarClick = [this] { ++clicks; };
        fx.showStars = [this](int s) { shownStars = s; };
    }
    [[nodiscard]] size_t Rates() const { return http.To(LSEventManager::kRatePath).size(); }
    [[nodiscard]] size_t Evas() const {
        size_t n = 0;
        // The URL is tested first, so only bodies sent to the log server are parsed. A member
        // missing from such a body reads as null and does not match.
        for (const auto& r : http.requests)
            if (r.url == settings.logServerUrl && r.BodyJson()["MyGameEvent"]["MyEventType"] == "GameEva") ++n;
        return n;
    }
    LSEventManager* hub = nullptr;
    LogManager* logs = nullptr;
    RateFlow::Effects fx;
    int removals = 0, clicks = 0, shownStars = 0;
};

TEST_F(RateTest, OpensOnStepOneWithFiveStarsLit) {
    RateFlow flow(fx);
    flow.Begin();
    EXPECT_EQ(flow.step(), 1);
    EXPECT_EQ(shownStars, 5);
    for (int k = 0; k < 5; ++k) EXPECT_TRUE(flow.StarLit(k));
}

TEST_F(RateTest, StarsPickTheStepTwoTexts) {
    struct Case {
        int star;
        std::string title;
    };
    // Star numbers start at 1 and StarLit indexes at 0: pressing 3 lights 0, 1 and 2 and leaves 3
    // dark.
    for (const Case& c : std::vector<Case>{{1, "rate_2_title_1"}, {3, "rate_2_title_1"}, {4, "rate_2_title_2"}}) {
        RateFlow flow(fx);
        flow.Begin();
        flow.OnStartPressed(c.star);
        EXPECT_EQ(flow.step(), 2) << c.star;
        EXPECT_EQ(flow.Texts().title, c.title) << c.star;
        EXPECT_FALSE(flow.StarLit(c.star));
        EXPECT_TRUE(flow.StarLit(c.star - 1));
    }
    EXPECT_TRUE(opener.opened.empty()) << "fewer than five stars never open the store page";
    EXPECT_EQ(removals, 0);
    // One click per press, added up over the three cases because they share the same counter.
    EXPECT_EQ(clicks, 3);
}

TEST_F(RateTest, FiveStarsOpenTheStorePageAndRemoveTheDialog) {
    RateFlow flow(fx);
    flow.Begin();
    flow.OnStartPressed(5);
    EXPECT_EQ(opener.opened, (Lines{settings.rateURL_android}));
    EXPECT_EQ(removals, 1);
    // The store page takes the place of a record: neither server gets one.
    EXPECT_EQ(Rates() + Evas(), 0u);
}

TEST_F(RateTest, SubmittingAnOpinionSendsBothRecords) {
    RateFlow flow(fx);
    flow.Begin();
    flow.OnStartPressed(2);
    flow.OnSubmit2Pressed("hard to find the cat");
    EXPECT_EQ(flow.step(), 3);
    EXPECT_EQ(Rates(), 1u);
    EXPECT_EQ(http.To(LSEventManager::kRatePath)[0]->BodyJson()["ratingStar"], 2);
    EXPECT_EQ(Evas(), 1u);
    flow.OnSubmit2Pressed("again");
    EXPECT_EQ(Rates(), 1u) << "a second press in step 3 sends nothing";
}

TEST_F(RateTest, AnEmptyOpinionSendsOnlyTheLogRecord) {
    RateFlow flow(fx);
    flow.Begin();
    flow.OnStartPressed(4);
    flow.OnSubmit2Pressed("");
    // SendRate drops an empty opinion, while the log server is still told, with EvaContent left
    // empty.
    EXPECT_EQ(Rates(), 0u);
    ASSERT_EQ(Evas(), 1u);
    EXPECT_EQ(http.requests.back().BodyJson()["MyGameEvent"]["ArgDict"]["EvaContent"], "");
}

TEST_F(RateTest, ClosingInStepTwoSendsNothing) {
    RateFlow flow(fx);
    flow.Begin();
    flow.OnStartPressed(3);
    flow.OnClosePressed();
    // The flow object outlives the close, so a late submit must be ignored.
    flow.OnSubmit2Pressed("too late");
    EXPECT_EQ(removals, 1);
    EXPECT_EQ(Rates() + Evas(), 0u);
}

TEST_F(RateTest, FeedbackFlow) {
    ContactFlow flow;
    flow.content = "left over";
    flow.email = "old@x.y";
    flow.Show();
    EXPECT_EQ(flow.panel(), ContactFlow::Panel::Input);
    EXPECT_EQ(flow.content, "");
    EXPECT_EQ(flow.email, "");

    // Show has just emptied content, so this press has nothing to send.
    flow.OnSubmitPressed();
    EXPECT_EQ(flow.panel(), ContactFlow::Panel::Closed) << "empty text closes without thanks";
    EXPECT_TRUE(http.To(LSEventManager::kFeedbackPath).empty());

    flow.Show();
    flow.content = "more levels please";
    flow.OnSubmitPressed();
    EXPECT_EQ(flow.panel(), ContactFlow::Panel::Thanks);
    const auto sent = http.To(LSEventManager::kFeedbackPath);
    ASSERT_EQ(sent.size(), 1u);
    // The email is optional: the text alone is enough to send the record and reach Thanks.
    EXPECT_EQ(sent[0]->BodyJson()["contactInformation"], "");
}

}  // namespace
}  // namespace telemetry_test
