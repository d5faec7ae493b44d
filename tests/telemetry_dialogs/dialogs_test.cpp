// The rating and feedback dialogs as the player meets them: the shipped prefabs inside the
// booted game, pressed through real taps, their records read from the posts they make.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "game_fixture/fixture.h"
#include "i18n/localization.h"
#include "platform/scene/graphics.h"
#include "platform/services/url_opener.h"
#include "telemetry/dialog_contact.h"
#include "telemetry/dialog_rate.h"
#include "telemetry/log_manager.h"
#include "telemetry/ls_event_manager.h"

namespace {

using coretest::Game;

// Every key the dialogs show, mapped to a text naming it, so a label shows which key it got.
constexpr const char* kTable = R"({"map": {
  "rate_1_title": "T1", "rate_1_content": "C1", "rate_3_thanks": "Thanks3", "send": "Send",
  "rate_2_title_1": "title_1", "rate_2_content_1": "content_1", "rate_2_holder_1": "holder_1",
  "rate_2_title_2": "title_2", "rate_2_content_2": "content_2", "rate_2_holder_2": "holder_2",
  "feedback": "Feedback", "feedback_hint": "hint", "feedback_email": "mail", "feedback_thanks": "FThanks"}})";

// Screens placed by the scene may name generated art and prefabs that the fixture's hand-made
// tree lacks; stand-ins keep the scene loading (the dialogs do not depend on them).
void FillMissingContent(const std::filesystem::path& root) {
    // Written only when absent, so a prefab already in the tree wins. The stream is a temporary
    // that closes at the end of its statement, so the file is complete before a loader reads it.
    const std::filesystem::path mascot = root / "Resources/Mascot.prefab";
    if (!std::filesystem::exists(mascot)) {
        std::ofstream(mascot) << R"({"format":1,"root":{"name":"Mascot","rect":{"size":[400,420]}}})";
    }
    const std::filesystem::path built = std::filesystem::path(SK_BINARY_DIR) / "content/UI";
    // With the error code passed in, a missing build directory yields no entries instead of an
    // exception, and a failed increment ends the loop.
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(built, ec); !ec && it != std::filesystem::recursive_directory_iterator();
         it.increment(ec)) {
        if (!it->is_regular_file() || it->path().extension() != ".png") continue;
        // The path below the built UI folder is repeated below the test tree's UI folder, so
        // a/b.png lands at UI/a/b.png. A file already there is left alone.
        const std::filesystem::path to = root / "UI" / std::filesystem::relative(it->path(), built);
        if (std::filesystem::exists(to)) continue;
        std::filesystem::create_directories(to.parent_path());
        std::ofstream(to, std::ios::binary) << coretest::EncodePng(4, 4, 0xffffffff);
    }
}

// Boots a whole game per test with the text table, a recording URL opener and telemetry in place.
// Tests open the dialog, tap nodes by path and count posts by the text in them. One test may run
// several cases in the same game, so counts that add up are compared with a value taken before the
// case.
class DialogsTest : public testing::Test {
protected:
    void SetUp() override {
        // The loader ignores its argument, so whichever language is asked for gets the same table.
        // It is set before the game boots, so that text looked up during boot finds its keys.
        Localization::SetLoader([](const std::string&) { return std::optional<std::string>(kTable); });
        Localization::Load(0);
        game = std::make_unique<Game>(true, [](Game& g) {
            FillMissingContent(g.content);
            bool done = false;
            // Preloading follows the filling of the content, and the pump waits for its callback,
            // because OpenRate instantiates the prefab in one call and does not wait for a load.
            g.loader->PreloadResources({"Prefabs/DialogRate"}, [&](bool) { done = true; });
            EXPECT_TRUE(g.PumpUntil([&] { return done; }));
        });
        sk::Svc().urlOpener = &opener;
        game->AddTelemetry();
        game->Step(10);  // the hubs start; the log's first heartbeat goes out
    }
    // The game goes first, while the localization and the opener it uses still exist. Left to the
    // destructor, the opener would go before the game, since members are destroyed in reverse
    // order of declaration.
    void TearDown() override {
        game.reset();
        Localization::SetLoader({});
        Localization::Reset();
    }

    // The resource placed as the level controller places it: beside the HUD.
    DialogRate* OpenRate() {
        sk::Node* n = game->loader->InstantiateResource("Prefabs/DialogRate", game->SceneNode("Canvas"));
        // A failed load comes back as null for the caller's assertion to report.
        if (!n) return nullptr;
        game->Step(3);  // awake, start and the 0.2 s pop-in
        return n->GetComponent<DialogRate>();
    }
    [[nodiscard]] sk::Node* Rate(const std::string& path) const { return game->SceneNode("Canvas/DialogRate/" + path); }
    [[nodiscard]] bool RateOpen() const { return game->SceneNode("Canvas/DialogRate") != nullptr; }
    // A failed ASSERT leaves only this helper, so the test goes on to its next check without the
    // tap. The tap aims at the position the node has at that moment, so a dialog must have
    // finished its opening animation first.
    void TapNode(sk::Node* n) {
        ASSERT_NE(n, nullptr);
        ASSERT_TRUE(n->activeInHierarchy()) << n->Path();
        game->Tap(n->position().xy());
        game->Step();
    }
    [[nodiscard]] std::string TextAt(sk::Node* n) const {
        sk::Text* t = n ? n->GetComponent<sk::Text>() : nullptr;
        // A visible marker instead of "" keeps a missing node or component from passing a check
        // that expects an empty label.
        return t ? t->text : "<no text>";
    }
    [[nodiscard]] int RatePosts(const std::string& text = "") const { return game->Posts(LSEventManager::kRatePath, text); }
    // The log path carries heartbeats too, so without a text this counts the posts naming GameEva.
    // With a text it counts matching posts on the log path, but gives 0 as long as no GameEva post
    // exists.
    [[nodiscard]] int EvaPosts(const std::string& text = "") const {
        return game->Posts("/log", "\"GameEva\"") ? game->Posts("/log", text.empty() ? "\"GameEva\"" : text) : 0;
    }
    // Goes through focus, typing and the end of the edit instead of assigning the text. An empty
    // text makes the same round, which is how the empty cases are entered.
    void Type(sk::Node* input, const std::string& text) {
        ASSERT_NE(input, nullptr);
        sk::InputField* f = input->GetComponent<sk::InputField>();
        ASSERT_NE(f, nullptr);
        f->Focus();
        f->Type(text);
        f->EndEdit();
    }

    std::unique_ptr<Game> game;
    sk::RecordingUrlOpener opener;
};

TEST_F(DialogsTest, RatingOpensAtStepOneWithFiveStarsLitAndBindsEveryField) {
    DialogRate* d = OpenRate();
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(game->Logged("bind DialogRate"));
    EXPECT_FALSE(game->Logged("bind BtnStar"));
    EXPECT_EQ(d->step, 1);
    EXPECT_EQ(d->star, 5);
    // The shown panel is checked through its whole parent chain, the hidden ones by their own
    // flag, so a hidden parent can neither fake nor mask the result.
    EXPECT_TRUE(Rate("Content/Step1")->activeInHierarchy());
    EXPECT_FALSE(Rate("Content/Step2")->activeSelf());
    EXPECT_FALSE(Rate("Content/Step3")->activeSelf());
    for (int i = 0; i < 5; ++i) {
        ASSERT_NE(d->btnStars[i].get(), nullptr);
        ASSERT_NE(d->btnStars2[i].get(), nullptr);
        // Index and value differ by one: btnStars[0] rates 1 and btnStars[4] rates 5. Both rows
        // must follow this, as later checks look up star n at index n - 1.
        EXPECT_EQ(d->btnStars[i]->starValue, i + 1);
        EXPECT_EQ(d->btnStars2[i]->starValue, i + 1);
        EXPECT_TRUE(d->btnStars[i]->starImage->node()->activeSelf());
        EXPECT_TRUE(d->btnStars2[i]->starImage->node()->activeSelf());
    }
    EXPECT_EQ(TextAt(Rate("Content/Step1/lbTitle")), "T1");
    EXPECT_EQ(d->rateURL_android, game->settings.rateURL_android);
}

TEST_F(DialogsTest, StarPressedInStepOne) {
    struct Case {
        int star;
        bool storePage;  // five stars: store page and removal; fewer: step 2
        const char* title;
        const char* holder;
    };
    // Ratings 3 and 4 sit on either side of the change from the first set of texts to the second.
    // The five-star case leaves the loop early, so its empty title and holder are never compared.
    for (const Case c : {Case{1, false, "title_1", "holder_1"}, Case{3, false, "title_1", "holder_1"},
                         Case{4, false, "title_2", "holder_2"}, Case{5, true, "", ""}}) {
        SCOPED_TRACE(c.star);
        opener.opened.clear();
        // The effect count keeps growing over the cases, so only the difference shows that this
        // press played the sound once.
        const int clicks = game->EffectCount("clipFiveStarClick");
        DialogRate* d = OpenRate();
        ASSERT_NE(d, nullptr);
        TapNode(Rate("Content/Step1/Stars/Star" + std::to_string(c.star)));
        EXPECT_EQ(game->EffectCount("clipFiveStarClick") - clicks, 1);
        if (c.storePage) {
            EXPECT_EQ(opener.opened, std::vector<std::string>{game->settings.rateURL_android});
            // One more frame lets the removed node leave the scene before it is looked up.
            game->Step();
            EXPECT_FALSE(RateOpen());
            continue;
        }
        EXPECT_TRUE(opener.opened.empty());
        EXPECT_EQ(d->step, 2);
        EXPECT_EQ(d->star, c.star);
        EXPECT_FALSE(Rate("Content/Step1")->activeSelf());
        EXPECT_TRUE(Rate("Content/Step2")->activeInHierarchy());
        for (int k = 0; k < 5; ++k) {
            // The flag of the image itself is read, because the step-1 row now sits under a hidden
            // panel and would count as inactive in the hierarchy. With 3 stars, indexes 0 to 2 are
            // lit and 3 and 4 are dark, in both rows.
            EXPECT_EQ(d->btnStars[k]->starImage->node()->activeSelf(), k < c.star) << k;
            EXPECT_EQ(d->btnStars2[k]->starImage->node()->activeSelf(), k < c.star) << k;
        }
        EXPECT_EQ(TextAt(Rate("Content/Step2/lbTitle2")), c.title);
        EXPECT_EQ(TextAt(Rate("Content/Step2/Input/Holder")), c.holder);
        EXPECT_TRUE(Rate("Content/Step2/Input/Holder")->activeSelf());
        // Below five stars the dialog stays open, so the test removes it; otherwise the next case
        // could find this one under the same path.
        d->node()->Destroy();
        game->Step();
    }
}

// The step-2 row stands for the same ratings as step 1: it re-rates, and five stars there
// lead to the store page as well.
TEST_F(DialogsTest, StepTwoRowRerates) {
    DialogRate* d = OpenRate();
    ASSERT_NE(d, nullptr);
    TapNode(Rate("Content/Step1/Stars/Star2"));
    TapNode(Rate("Content/Step2/Stars/Star4"));
    EXPECT_EQ(d->step, 2);
    EXPECT_EQ(d->star, 4);
    EXPECT_EQ(TextAt(Rate("Content/Step2/lbContent2")), "content_2");
    // Index 3 is the fourth star. It was dark after the first tap on star 2, so finding it lit in
    // the step-1 row shows that a tap in step 2 updates both rows.
    EXPECT_TRUE(d->btnStars[3]->starImage->node()->activeSelf());
    EXPECT_FALSE(d->btnStars2[4]->starImage->node()->activeSelf());
    EXPECT_TRUE(opener.opened.empty());
    TapNode(Rate("Content/Step2/Stars/Star5"));
    EXPECT_EQ(opener.opened, std::vector<std::string>{game->settings.rateURL_android});
    game->Step();
    EXPECT_FALSE(RateOpen());
    // Leaving through the store page sends no rating record, even though a lower rating was chosen
    // on the way.
    EXPECT_EQ(RatePosts(), 0);
}

TEST_F(DialogsTest, SubmittedOpinionThanksFadesAndRemovesAfterThreeSeconds) {
    struct Case {
        const char* opinion;
        int ratePosts;  // an empty opinion sends no rating record
        const char* evaContent;
    };
    for (const Case c : {Case{"Too many ads", 1, R"("EvaContent":"Too many ads")"}, Case{"", 0, R"("EvaContent":"")"}}) {
        SCOPED_TRACE(c.opinion);
        const int rateBefore = RatePosts(), evaBefore = EvaPosts();
        ASSERT_NE(OpenRate(), nullptr);
        TapNode(Rate("Content/Step1/Stars/Star3"));
        Type(Rate("Content/Step2/Input"), c.opinion);
        EXPECT_EQ(Rate("Content/Step2/Input/Holder")->activeSelf(), std::string(c.opinion).empty());
        TapNode(Rate("Content/Step2/btnSubmit"));
        EXPECT_TRUE(Rate("Content/Step3")->activeInHierarchy());
        EXPECT_FALSE(Rate("Content/Step2")->activeSelf());
        game->Step(5);  // log posts go one at a time
        EXPECT_EQ(RatePosts() - rateBefore, c.ratePosts);
        if (c.ratePosts) {
            // An exact total works here because only the first case sends a rating record.
            EXPECT_EQ(RatePosts(R"("ratingStar":3)"), 1);
            EXPECT_EQ(RatePosts(R"("opinionContent":"Too many ads")"), 1);
        }
        EXPECT_EQ(EvaPosts() - evaBefore, 1);
        // Evaluation records are sent for both cases and pile up. In the second case two posts
        // already hold an EvaScore of 3, hence at least one instead of exactly one.
        EXPECT_GE(EvaPosts(c.evaContent), 1);
        EXPECT_GE(EvaPosts(R"("EvaScore":3)"), 1);
        // The press was 6 frames (0.6 s) ago: 2.5 s after it the fade (OutQuad, the default
        // ease) is half way in time, three quarters of the way in opacity.
        game->Step(19);
        auto* group = Rate("Content/Step3")->GetComponent<sk::CanvasGroup>();
        ASSERT_NE(group, nullptr);
        // OutQuad at half time gives 1 - 0.5 * 0.5 = 0.75, so the opacity has dropped from 1 to
        // 0.25. A linear fade would read 0.5 and fail.
        EXPECT_NEAR(group->alpha, 0.25f, 0.01f);
        game->Step(4);  // 2.9 s
        EXPECT_TRUE(RateOpen());
        game->Step(2);  // 3.1 s, and the frame that frees it
        EXPECT_FALSE(RateOpen());
    }
}

TEST_F(DialogsTest, ClosingInStepTwoSendsNothing) {
    ASSERT_NE(OpenRate(), nullptr);
    TapNode(Rate("Content/Step1/Stars/Star2"));
    Type(Rate("Content/Step2/Input"), "meh");
    // Taken over all paths, so a heartbeat falling into the 40 frames below would fail the
    // comparison as well.
    const size_t posts = game->http->posts.size();
    TapNode(Rate("Content/btnClose"));
    EXPECT_FALSE(RateOpen());
    // Four seconds, longer than the three after which a submitted dialog is removed, so a delayed
    // send would show up.
    game->Step(40);
    EXPECT_EQ(game->http->posts.size(), posts);
    EXPECT_EQ(RatePosts(), 0);
    EXPECT_EQ(EvaPosts(), 0);
    EXPECT_TRUE(opener.opened.empty());
}

// Unlike the rating dialog, this one is already placed in the scene and is shown and hidden
// instead of created and destroyed. State can therefore survive from one opening to the next,
// which is what these tests watch.
class ContactTest : public DialogsTest {
protected:
    DialogContact* Open() {
        sk::Node* n = game->SceneNode("Canvas/DialogContact");
        DialogContact* d = n ? n->GetComponent<DialogContact>() : nullptr;
        if (d) d->Show();
        game->Step(3);
        return d;
    }
    [[nodiscard]] sk::Node* At(const std::string& path) const { return game->SceneNode("Canvas/DialogContact/" + path); }
    // An empty path addresses the dialog's own node, which the scene must contain. The lookup also
    // finds it while it is inactive.
    [[nodiscard]] bool IsOpen() const { return At("")->activeSelf(); }
    [[nodiscard]] std::string InputText(const char* path) const {
        return At(path)->GetComponent<sk::InputField>()->text;
    }
    [[nodiscard]] int FeedbackPosts(const std::string& text = "") const {
        return game->Posts(LSEventManager::kFeedbackPath, text);
    }
};

TEST_F(ContactTest, AlwaysOpensEmptyOnTheInputPanelWithTheThanksTranslated) {
    ASSERT_EQ(game->SceneNode("Canvas/DialogContact")->GetComponent<DialogContact>() != nullptr, true);
    EXPECT_FALSE(IsOpen());
    ASSERT_NE(Open(), nullptr);
    EXPECT_FALSE(game->Logged("bind DialogContact"));
    EXPECT_EQ(DialogContact::Instance(), At("")->GetComponent<DialogContact>());
    // Both fields are filled and the dialog closed without submitting, so the reopening below has
    // something to clear.
    Type(At("Content/Step1/Content"), "half written");
    Type(At("Content/Step1/Email"), "me@example.org");
    EXPECT_FALSE(At("Content/Step1/Content/Holder")->activeSelf());
    TapNode(At("Content/btnClose"));
    EXPECT_FALSE(IsOpen());

    Open();
    EXPECT_TRUE(IsOpen());
    EXPECT_EQ(InputText("Content/Step1/Content"), "");
    EXPECT_EQ(InputText("Content/Step1/Email"), "");
    // The field's value and the label that draws it are checked separately, since clearing one
    // need not refresh the other.
    EXPECT_EQ(TextAt(At("Content/Step1/Content/Text")), "");
    EXPECT_TRUE(At("Content/Step1/Content/Holder")->activeSelf());
    EXPECT_EQ(TextAt(At("Content/Step1/Content/Holder")), "hint");
    EXPECT_TRUE(At("Content/Step1")->activeSelf());
    EXPECT_FALSE(At("Content/Step2")->activeSelf());
    EXPECT_EQ(TextAt(At("Content/Step2/lbThanks")), "FThanks");
    EXPECT_EQ(FeedbackPosts(), 0);
}

TEST_F(ContactTest, Submit) {
    struct Case {
        const char* content;
        const char* email;
        bool sent;  // an empty text closes at once without the thank-you panel
    };
    // The content alone decides: an address without content sends nothing, while content without
    // an address is sent.
    for (const Case c : {Case{"", "", false}, Case{"", "me@example.org", false}, Case{"Love it", "", true},
                         Case{"Love it", "me@example.org", true}}) {
        SCOPED_TRACE(std::string(c.content) + "|" + c.email);
        const int before = FeedbackPosts();
        ASSERT_NE(Open(), nullptr);
        Type(At("Content/Step1/Content"), c.content);
        Type(At("Content/Step1/Email"), c.email);
        TapNode(At("Content/Step1/btnSubmit"));
        game->Step();
        EXPECT_EQ(FeedbackPosts() - before, c.sent ? 1 : 0);
        if (!c.sent) {
            EXPECT_FALSE(IsOpen());
            EXPECT_FALSE(At("Content/Step2")->activeSelf());
            continue;
        }
        // The closing quote keeps the empty address from matching the record with a filled one, so
        // each sent case finds exactly one post. The content is the same in both, which is why the
        // next check allows more.
        EXPECT_EQ(FeedbackPosts(std::string(R"("contactInformation":")") + c.email + "\""), 1);
        EXPECT_GE(FeedbackPosts(R"("feedbackContent":"Love it")"), 1);
        EXPECT_TRUE(At("Content/Step2")->activeInHierarchy());
        EXPECT_FALSE(At("Content/Step1")->activeSelf());
        // The tap's own frame, the step after it and these 27 make 29 frames of 0.1 s. Two more
        // reach 3.1 s, past the close.
        game->Step(27);  // 2.9 s after the press
        EXPECT_TRUE(IsOpen());
        game->Step(2);
        EXPECT_FALSE(IsOpen());
    }
}

// Closed during the thanks (by its button, or deactivated from outside as screens are) and
// opened again at once: the first opening's fade and close must not reach the second.
TEST_F(ContactTest, ReopenedDuringTheThanksStaysOpen) {
    for (const bool byButton : {true, false}) {
        SCOPED_TRACE(byButton ? "close button" : "deactivated");
        DialogContact* d = Open();
        ASSERT_NE(d, nullptr);
        Type(At("Content/Step1/Content"), "Love it");
        TapNode(At("Content/Step1/btnSubmit"));
        if (byButton) TapNode(At("Content/btnClose"));
        else d->Hide();
        EXPECT_FALSE(IsOpen());
        Open();
        // Four seconds outlast the first opening's three-second close, so a timer left running
        // would have hidden the dialog by now.
        game->Step(40);
        EXPECT_TRUE(IsOpen());
        EXPECT_TRUE(At("Content/Step1")->activeSelf());
        TapNode(At("Content/btnClose"));
    }
    // One post from each round; reopening must not send the feedback again.
    EXPECT_EQ(FeedbackPosts(), 2);
}

}  // namespace
