/*
 * Feeds made-up touches into the engine frame by frame and checks which nodes receive pointer
 * events and in what order. The fixture sets up a 1080 x 1920 screen with one canvas; tests place
 * image boxes on it and attach recorders or buttons. Touch wraps one touch phase in an input frame
 * and steps the engine, so a tap takes two frames. Recorders and button listeners append to the
 * fixture's shared journal, whose order is what most of the expectations compare.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/scene/graphics.h"

using namespace sk;

namespace {

// Writes every pointer event it gets to the shared journal as id.event. The journal is borrowed
// and must outlive the component.
class Recorder : public ComponentT<Recorder> {
public:
    explicit Recorder(std::vector<std::string>* j, std::string id) : journal(j), id(std::move(id)) {}
    std::vector<std::string>* journal;
    std::string id;
    Vec2 lastDelta;
    // Names the event kinds this component handles; an override for a further kind needs its flag
    // added here as well.
    unsigned PointerEvents() const override { return kPointerDown | kPointerUp | kPointerClick | kBeginDrag | kDrag | kEndDrag; }
    void OnPointerDown(PointerEventData&) override { journal->push_back(id + ".down"); }
    void OnPointerUp(PointerEventData&) override { journal->push_back(id + ".up"); }
    void OnPointerClick(PointerEventData&) override { journal->push_back(id + ".click"); }
    void OnBeginDrag(PointerEventData&) override { journal->push_back(id + ".begin"); }
    void OnDrag(PointerEventData& d) override {
        // Overwritten by each drag, so a test sees only the latest movement.
        lastDelta = d.delta;
        journal->push_back(id + ".drag");
    }
    void OnEndDrag(PointerEventData&) override { journal->push_back(id + ".end"); }
};

struct InputFixture : ::testing::Test {
    Engine engine;
    Node* canvas = nullptr;
    std::vector<std::string> j;
    void SetUp() override {
        engine.SetScreenSize({1080, 1920});
        canvas = engine.scenes.CreateScene("T")->root().CreateChild("Canvas");
        canvas->AddComponent<Canvas>();
        // Runs one frame of zero length without input, before a test places its boxes.
        engine.Step(0, {});
    }
    // A box of `size` centred at screen point `at`, with an image as raycast target.
    Node* Box(const char* name, Vec2 at, Vec2 size, Node* parent = nullptr) {
        Node* n = (parent ? parent : canvas)->CreateChild(name);
        n->SetSize(size);
        n->SetPosition({at.x, at.y, 0});
        n->AddComponent<Image>();
        return n;
    }
    void Touch(int id, Vec2 p, TouchPhase phase) {
        InputFrame f;
        // The fourth field stays empty for moves too, so the drag movement the tests expect has to
        // come from successive positions.
        f.touches.push_back({id, p, p, {}, phase});
        engine.Step(1.0f / 60, f);
    }
};

}  // namespace

TEST_F(InputFixture, TopmostTargetInDrawingOrderTakesThePress) {
    Node* below = Box("below", {500, 500}, {200, 200});
    // The boxes cover 400 to 600 and 450 to 650 on both axes: (560, 560) lies in both, (420, 420)
    // only in the first. The second is created later, is therefore drawn on top, and wins the
    // shared area.
    Node* above = Box("above", {550, 550}, {200, 200});
    below->AddComponent<Recorder>(&j, "below");
    above->AddComponent<Recorder>(&j, "above");
    Touch(0, {560, 560}, TouchPhase::Began);
    Touch(0, {560, 560}, TouchPhase::Ended);
    EXPECT_EQ(j, (std::vector<std::string>{"above.down", "above.up", "above.click"}));
    j.clear();
    Touch(0, {420, 420}, TouchPhase::Began);  // only under "below"
    Touch(0, {420, 420}, TouchPhase::Ended);
    EXPECT_EQ(j, (std::vector<std::string>{"below.down", "below.up", "below.click"}));
    // A group that does not block raycasts lets presses through to what lies below.
    above->AddComponent<CanvasGroup>()->blocksRaycasts = false;
    j.clear();
    Touch(0, {560, 560}, TouchPhase::Began);
    // No release was sent, so the press alone is expected.
    EXPECT_EQ(j, (std::vector<std::string>{"below.down"}));
}

TEST_F(InputFixture, EventsBubbleToTheNearestHandlingParent) {
    Node* panel = Box("panel", {500, 500}, {400, 400});
    panel->AddComponent<Recorder>(&j, "panel");
    Box("icon", {500, 500}, {50, 50}, panel);  // an image without handlers
    // The icon is hit first because it lies over the panel, but it has no handler, so its parent
    // receives all three events.
    Touch(0, {500, 500}, TouchPhase::Began);
    Touch(0, {500, 500}, TouchPhase::Ended);
    EXPECT_EQ(j, (std::vector<std::string>{"panel.down", "panel.up", "panel.click"}));
}

TEST_F(InputFixture, TapVersusDragAtTheThreshold) {
    Node* pic = Box("pic", {540, 960}, {1000, 1000});
    auto* rec = pic->AddComponent<Recorder>(&j, "pic");
    // Under the threshold: no drag, still a click.
    Touch(0, {500, 500}, TouchPhase::Began);
    // A move of 9 stays a tap while the 12 used further down starts a drag, so the threshold lies
    // between them.
    Touch(0, {509, 500}, TouchPhase::Moved);
    Touch(0, {509, 500}, TouchPhase::Ended);
    EXPECT_EQ(j, (std::vector<std::string>{"pic.down", "pic.up", "pic.click"}));
    j.clear();
    // Past it: begin, drag with the movement since the previous event, end, and no click.
    Touch(0, {500, 500}, TouchPhase::Began);
    Touch(0, {512, 500}, TouchPhase::Moved);
    // The move to 512 already produced begin and a first drag. This one reports (520 - 512, 505 -
    // 500) = (8, 5), measured from the last event and not from the press.
    Touch(0, {520, 505}, TouchPhase::Moved);
    Touch(0, {520, 505}, TouchPhase::Ended);
    // The release is reported before the end of the drag; code reacting to both must expect that
    // order.
    EXPECT_EQ(j, (std::vector<std::string>{"pic.down", "pic.begin", "pic.drag", "pic.drag", "pic.up", "pic.end"}));
    EXPECT_EQ(rec->lastDelta, (Vec2{8, 5}));
}

TEST_F(InputFixture, TouchListReportsPhasesForTheFrame) {
    InputFrame f;
    f.touches.push_back({0, {100, 100}, {100, 100}, {}, TouchPhase::Began});
    // This touch enters as Moved without an earlier Began and is still listed.
    f.touches.push_back({1, {300, 100}, {300, 100}, {}, TouchPhase::Moved});
    engine.Step(1.0f / 60, f);
    ASSERT_EQ(engine.events.touchCount(), 2);
    EXPECT_EQ(engine.events.GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(engine.events.GetTouch(1).position, (Vec2{300, 100}));
    // A frame without touches empties the list; nothing is carried over.
    engine.Step(1.0f / 60, {});
    EXPECT_EQ(engine.events.touchCount(), 0);
}

TEST_F(InputFixture, ClickNeedsReleaseOverThePressedNode) {
    Node* a = Box("a", {200, 200}, {100, 100});
    Node* b = Box("b", {800, 200}, {100, 100});
    a->AddComponent<Button>()->AddListener([&] { j.push_back("a.clicked"); });
    b->AddComponent<Button>()->AddListener([&] { j.push_back("b.clicked"); });
    Touch(0, {200, 200}, TouchPhase::Began);
    // Pressed on one button and released on the other: neither may fire.
    Touch(0, {800, 200}, TouchPhase::Ended);
    EXPECT_TRUE(j.empty());
    Touch(0, {800, 200}, TouchPhase::Began);
    Touch(0, {800, 200}, TouchPhase::Ended);
    EXPECT_EQ(j, std::vector<std::string>{"b.clicked"});
    // A group that is not interactable silences its buttons.
    j.clear();
    // The group sits on the button's own node, and the same tap that clicked above must now do
    // nothing.
    b->AddComponent<CanvasGroup>()->interactable = false;
    Touch(0, {800, 200}, TouchPhase::Began);
    Touch(0, {800, 200}, TouchPhase::Ended);
    EXPECT_TRUE(j.empty());
}
