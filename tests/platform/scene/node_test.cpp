/*
 * Checks the scene graph through a live Engine: when component callbacks fire, how nodes are
 * activated, destroyed, found, cloned and moved, and what a handle returns once its target is
 * freed. The fixture builds one scene with a Canvas and steps the engine once, so each fixture
 * test starts from a canvas that has already been through a frame. A test then changes the tree,
 * calls Frame where deferred work has to run, and often compares the journal its Probe components
 * write to. Clearing the journal between steps splits the expected calls into phases.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/scene/graphics.h"
#include "platform/scene/node.h"

using namespace sk;

namespace {

// Records its life-cycle calls into a shared journal.
class Probe : public ComponentT<Probe> {
public:
    // The journal is borrowed, and null turns logging off. The id prefixes each entry, so several
    // probes can share one vector and still be told apart.
    explicit Probe(std::vector<std::string>* j = nullptr, std::string id = "p") : journal(j), name(std::move(id)) {}
    std::vector<std::string>* journal;
    std::string name;
    // Called from Update after the entry is logged, so a test can change the tree while the
    // frame's updates are still running.
    std::function<void()> onUpdate;

protected:
    void Log(const char* what) {
        if (journal) journal->push_back(name + "." + what);
    }
    void Awake() override { Log("Awake"); }
    void OnEnable() override { Log("OnEnable"); }
    void Start() override { Log("Start"); }
    void Update(float) override {
        Log("Update");
        if (onUpdate) onUpdate();
    }
    void OnDisable() override { Log("OnDisable"); }
    void OnDestroy() override { Log("OnDestroy"); }
};

// The engine is declared before the scene because the scene's initialiser uses it. The test
// framework builds a new fixture for each test, so no nodes carry over.
struct SceneFixture : ::testing::Test {
    Engine engine;
    Scene* scene = engine.scenes.CreateScene("Test");
    Node* canvas = nullptr;
    void SetUp() override {
        canvas = scene->root().CreateChild("Canvas");
        canvas->AddComponent<Canvas>();
        engine.Step(0, {});
    }
    void Frame(float dt = 0.1f) { engine.Step(dt, {}); }
};

}  // namespace

TEST_F(SceneFixture, LifeCycleOrderAcrossActivationAndDestroy) {
    std::vector<std::string> j;
    Node* n = canvas->CreateChild("A");
    n->AddComponent<Probe>(&j);
    // No frame has run yet: adding a component to an active node calls Awake and OnEnable inside
    // AddComponent, while Start waits for the next frame.
    EXPECT_EQ(j, (std::vector<std::string>{"p.Awake", "p.OnEnable"}));
    Frame();
    Frame();
    // Two frames give one Start and two Updates: Start runs just ahead of the first Update, in the
    // same frame.
    EXPECT_EQ(j, (std::vector<std::string>{"p.Awake", "p.OnEnable", "p.Start", "p.Update", "p.Update"}));
    j.clear();
    n->SetActive(false);
    // A whole frame passes while the node is inactive and must add no Update. Switching the node
    // on again logs OnEnable without a second Awake.
    Frame();
    n->SetActive(true);
    EXPECT_EQ(j, (std::vector<std::string>{"p.OnDisable", "p.OnEnable"}));
    j.clear();
    n->Destroy();
    EXPECT_TRUE(j.empty()) << "destroy is deferred to the end of the frame";
    Frame();
    EXPECT_EQ(j, (std::vector<std::string>{"p.OnDisable", "p.OnDestroy"}));
}

TEST_F(SceneFixture, DetachedTreesStayDormantUntilAttached) {
    std::vector<std::string> j;
    auto tree = std::make_unique<Node>("T");
    tree->AddComponent<Probe>(&j);
    EXPECT_TRUE(j.empty());
    EXPECT_FALSE(tree->activeInHierarchy());
    // AddChild takes ownership and wakes the attached tree before it returns, so no Frame call is
    // needed before the check.
    canvas->AddChild(std::move(tree));
    EXPECT_EQ(j, (std::vector<std::string>{"p.Awake", "p.OnEnable"}));
}

TEST_F(SceneFixture, InactiveParentKeepsChildAsleep) {
    std::vector<std::string> j;
    Node* parent = canvas->CreateChild("P");
    parent->SetActive(false);
    Node* child = parent->CreateChild("C");
    child->AddComponent<Probe>(&j);
    EXPECT_TRUE(child->activeSelf());
    EXPECT_FALSE(child->activeInHierarchy());
    EXPECT_TRUE(j.empty()) << "Awake waits until the object is first active";
    // The child's own flag was true all along; activating the parent is what makes it active in
    // the hierarchy and triggers its first Awake.
    parent->SetActive(true);
    EXPECT_EQ(j, (std::vector<std::string>{"p.Awake", "p.OnEnable"}));
}

TEST_F(SceneFixture, DestroyDuringUpdateLeavesOthersRunningAndHandlesNull) {
    std::vector<std::string> j;
    Node* a = canvas->CreateChild("A");
    Node* b = canvas->CreateChild("B");
    Node* c = canvas->CreateChild("C");
    auto* pa = a->AddComponent<Probe>(&j, "a");
    b->AddComponent<Probe>(&j, "b");
    c->AddComponent<Probe>(&j, "c");
    Ref<Node> refB = b;
    Ref<Probe> refProbe = pa;
    // a destroys b and adds a new node while the frame's updates run.
    pa->onUpdate = [&] {
        // Going through the handle rather than the raw pointer means that a call made after b is
        // freed would find null and skip the destroy.
        if (Node* bb = refB.get()) bb->Destroy();
        canvas->CreateChild("D")->AddComponent<Probe>(&j, "d");
    };
    Frame();
    // The deferred destroy is carried out within the same Frame call, so the handle to b is
    // already null here.
    EXPECT_EQ(refB.get(), nullptr);
    EXPECT_NE(refProbe.get(), nullptr);
    // b was marked before its turn: it is skipped; d starts next frame.
    std::vector<std::string> updates;
    // The journal also holds the Awake and OnEnable entries of the probes, so only the updates are
    // picked out, in the order they ran.
    for (auto& s : j)
        if (s.find("Update") != std::string::npos) updates.push_back(s);
    EXPECT_EQ(updates, (std::vector<std::string>{"a.Update", "c.Update"}));
}

TEST_F(SceneFixture, SiblingOrderAndFind) {
    Node* a = canvas->CreateChild("A");
    Node* b = canvas->CreateChild("B");
    Node* c = canvas->CreateChild("C");
    // A, B, C becomes C, A, B, which puts B at index 2. Sending A to the end then gives C, B, A.
    c->SetSiblingIndex(0);
    EXPECT_EQ(canvas->child(0), c);
    EXPECT_EQ(b->GetSiblingIndex(), 2);
    a->SetAsLastSibling();
    EXPECT_EQ(canvas->child(2), a);
    Node* deep = b->CreateChild("X")->CreateChild("Y");
    deep->tag = "circle";
    EXPECT_EQ(canvas->Find("B/X/Y"), deep);
    EXPECT_EQ(canvas->Find("B/Nope"), nullptr);
    EXPECT_EQ(canvas->FindDeep("Y"), deep);
    // The path starts at the canvas: the scene's own root node is left out.
    EXPECT_EQ(deep->Path(), "Canvas/B/X/Y");
    std::vector<Node*> tagged;
    scene->root().FindWithTag("circle", tagged);
    EXPECT_EQ(tagged, std::vector<Node*>{deep});
    // The tagged node's own flag stays true; an inactive ancestor is enough to hide it from the
    // tag search.
    b->SetActive(false);
    tagged.clear();
    scene->root().FindWithTag("circle", tagged);
    EXPECT_TRUE(tagged.empty());
}

TEST_F(SceneFixture, CloneCopiesSubtreeAndRemapsInnerReferences) {
    Node* tmpl = canvas->CreateChild("Template");
    tmpl->SetActive(false);
    Node* label = tmpl->CreateChild("Text");
    label->AddComponent<Text>()->text = "hi";
    auto* field = tmpl->AddComponent<InputField>();
    field->textComponent = label->GetComponent<Text>();
    field->text = "hi";
    tmpl->anchoredPosition = {12, 34};

    std::unique_ptr<Node> copy = tmpl->Clone();
    Node* placed = canvas->AddChild(std::move(copy));
    EXPECT_FALSE(placed->activeSelf());
    placed->SetActive(true);
    auto* f2 = placed->GetComponent<InputField>();
    ASSERT_NE(f2, nullptr);
    // The template's field points at a Text inside the template. In the copy, that reference must
    // lead to the copied Text; otherwise edits through the clone's field would reach the
    // template's label.
    EXPECT_EQ(f2->textComponent.get(), placed->Find("Text")->GetComponent<Text>());
    EXPECT_NE(f2->textComponent.get(), label->GetComponent<Text>());
    EXPECT_EQ(placed->anchoredPosition, (Vec2{12, 34}));
    EXPECT_EQ(placed->Find("Text")->GetComponent<Text>()->text, "hi");
}

TEST_F(SceneFixture, ReparentKeepsOrDropsWorldPosition) {
    Node* a = canvas->CreateChild("A");
    a->anchoredPosition = {100, 50};
    a->localScale = {2, 2, 1};
    Node* b = canvas->CreateChild("B");
    b->anchoredPosition = {-200, 300};
    Node* n = a->CreateChild("N");
    n->anchoredPosition = {10, 10};
    Vec3 before = n->position();
    // With true, the world placement is kept. A's scale of 2 no longer applies under B, so N's
    // local scale has to become 2 to make up for it.
    n->SetParent(b, true);
    EXPECT_NEAR(n->position().x, before.x, 1e-3);
    EXPECT_NEAR(n->position().y, before.y, 1e-3);
    EXPECT_NEAR(n->lossyScale().x, 2.0f, 1e-5);
    // With false, the local values stay, including the local scale of 2 gained in the move before.
    n->SetParent(a, false);
    EXPECT_EQ(n->parent(), a);
    EXPECT_NEAR(n->localScale.x, 2.0f, 1e-5) << "local values kept as they were";
}

// Adopting a node that a parent already owns would own it twice; it is refused, loudly, and
// the node stays exactly where it was (no re-parenting, no life-cycle calls).
TEST_F(SceneFixture, AddChildRefusesANodeThatAlreadyHasAParent) {
    std::vector<std::string> errors;
    // SetLogSink returns the sink it replaces. That one is put back before the checks, so an
    // ASSERT that ends the test early cannot leave this lambda installed with a dangling reference
    // to the errors.
    LogSink previous = SetLogSink([&](LogLevel level, std::string_view line) {
        if (level == LogLevel::Error) errors.emplace_back(line);
    });
    std::vector<std::string> j;
    Node* a = canvas->CreateChild("A");
    Node* b = canvas->CreateChild("B");
    // An inactive B makes a wrongful move visible: N would go to sleep under it and log OnDisable.
    b->SetActive(false);
    Node* n = a->CreateChild("N");
    n->AddComponent<Probe>(&j);
    j.clear();
    // This makes a second owner of a node that A already owns. The refusal must let go of the
    // pointer without deleting it, since n is used again below.
    Node* placed = b->AddChild(std::unique_ptr<Node>(n));
    SetLogSink(previous);
    EXPECT_EQ(placed, nullptr);
    EXPECT_EQ(n->parent(), a);
    EXPECT_EQ(a->childCount(), 1u);
    EXPECT_EQ(b->childCount(), 0u);
    EXPECT_TRUE(n->activeInHierarchy());
    EXPECT_TRUE(j.empty());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("\"N\" already has a parent (\"A\")"), std::string::npos) << errors[0];
    // Owned once still: it is freed once, from where it is.
    n->Destroy();
    Frame();
    EXPECT_EQ(j, (std::vector<std::string>{"p.OnDisable", "p.OnDestroy"}));
    EXPECT_EQ(a->childCount(), 0u);
}

TEST(Handles, ResolveToNullOnceFreedAndSlotsAreReused) {
    // Declared outside the block so that the handle outlives the node it refers to.
    Ref<Node> r;
    {
        auto n = std::make_unique<Node>("x");
        r = n.get();
        EXPECT_EQ(r.get(), n.get());
    }
    EXPECT_EQ(r.get(), nullptr);
    auto other = std::make_unique<Node>("y");  // likely takes the freed slot
    EXPECT_EQ(r.get(), nullptr) << "a new object in the same slot must not answer an old handle";
}
