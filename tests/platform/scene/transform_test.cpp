#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/scene/graphics.h"

using namespace sk;

namespace {
struct Case {
    const char* name;
    Vec2 anchorMin, anchorMax, pivot, pos, sizeDelta;
    Vec2 wantSize;
    Vec2 wantWorld;  // world position of the pivot
    Rect wantRect;
};

// Parent: 400 x 200 centred at world (1000, 500), pivot in its middle.
const Case kCases[] = {
    {"centre anchors, centre pivot", {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {100, 50}, {100, 50}, {1000, 500}, {-50, -25, 100, 50}},
    {"lower-left anchor, offset", {0, 0}, {0, 0}, {.5f, .5f}, {10, 20}, {100, 50}, {100, 50}, {810, 420}, {-50, -25, 100, 50}},
    {"upper-right anchor, pivot top-right", {1, 1}, {1, 1}, {1, 1}, {0, 0}, {100, 50}, {100, 50}, {1200, 600}, {-100, -50, 100, 50}},
    {"stretch full", {0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {0, 0}, {400, 200}, {1000, 500}, {-200, -100, 400, 200}},
    {"stretch with inset", {0, 0}, {1, 1}, {0, 0}, {5, 5}, {-10, -10}, {390, 190}, {805, 405}, {0, 0, 390, 190}},
    {"horizontal stretch, bottom", {0, 0}, {1, 0}, {.5f, 0}, {0, 0}, {0, 30}, {400, 30}, {1000, 400}, {-200, 0, 400, 30}},
};
}  // namespace

TEST(RectTransform, AnchorsAndPivotsTable) {
    Engine engine;
    engine.SetScreenSize({2000, 1000});
    Scene* s = engine.scenes.CreateScene("T");
    Node* root = s->root().CreateChild("Root");  // a plain root: its parent has no rect
    root->anchoredPosition = {1000, 500};
    root->sizeDelta = {400, 200};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Node* n = root->CreateChild(c.name);
        n->anchorMin = c.anchorMin;
        n->anchorMax = c.anchorMax;
        n->pivot = c.pivot;
        n->anchoredPosition = c.pos;
        n->sizeDelta = c.sizeDelta;
        EXPECT_EQ(n->size(), c.wantSize);
        EXPECT_EQ(n->rect(), c.wantRect);
        EXPECT_NEAR(n->position().x, c.wantWorld.x, 1e-3);
        EXPECT_NEAR(n->position().y, c.wantWorld.y, 1e-3);
        // World to local and back.
        Vec2 local = n->InverseTransformPoint({c.wantWorld.x + 7, c.wantWorld.y - 3});
        EXPECT_NEAR(local.x, 7, 1e-3);
        EXPECT_NEAR(local.y, -3, 1e-3);
        // Writing the world position lands the pivot there.
        n->SetPosition({c.wantWorld.x + 11, c.wantWorld.y + 13, 0});
        EXPECT_NEAR(n->position().x, c.wantWorld.x + 11, 1e-3);
        EXPECT_NEAR(n->position().y, c.wantWorld.y + 13, 1e-3);
    }
}

TEST(RectTransform, ScaleAndRotationCompose) {
    Engine engine;
    Scene* s = engine.scenes.CreateScene("T");
    Node* root = s->root().CreateChild("Root");
    root->anchoredPosition = {500, 500};
    root->localScale = {2, 2, 1};
    root->localRotation = 90;
    Node* n = root->CreateChild("N");
    n->anchoredPosition = {10, 0};
    // (10, 0) scaled by 2 and turned a quarter left lands at (0, 20) from the parent.
    EXPECT_NEAR(n->position().x, 500, 1e-3);
    EXPECT_NEAR(n->position().y, 520, 1e-3);
    Vec2 back = n->InverseTransformPoint(n->TransformPoint({3, 4}));
    EXPECT_NEAR(back.x, 3, 1e-4);
    EXPECT_NEAR(back.y, 4, 1e-4);
}

TEST(RectTransform, CanvasFitsScreenAndWorldIsPixels) {
    Engine engine;
    engine.SetScreenSize({540, 960});
    Scene* s = engine.scenes.CreateScene("T");
    Node* canvas = s->root().CreateChild("Canvas");
    canvas->AddComponent<Canvas>();
    Node* corner = canvas->CreateChild("TopRight");
    corner->anchorMin = corner->anchorMax = {1, 1};
    engine.Step(0, {});
    EXPECT_FLOAT_EQ(engine.canvasScale(), 0.5f);
    EXPECT_EQ(canvas->size(), (Vec2{1080, 1920}));
    EXPECT_NEAR(corner->position().x, 540, 1e-3);
    EXPECT_NEAR(corner->position().y, 960, 1e-3);
}

// Sizes of stretched parents are worked out top-down; points go down the chain one level at a
// time. Both must agree with the matrices, at any depth, through rotations and scales.
TEST(RectTransform, DeepStretchedChainsMapPointsBothWays) {
    Engine engine;
    Scene* s = engine.scenes.CreateScene("T");
    Node* root = s->root().CreateChild("Root");
    root->anchoredPosition = {500, 400};
    root->sizeDelta = {1000, 800};
    Node* inset = root->CreateChild("Inset");  // stretched, 100 in from each side: 800 x 600
    inset->anchorMin = {0, 0};
    inset->anchorMax = {1, 1};
    inset->sizeDelta = {-200, -200};
    Node* right = inset->CreateChild("RightHalf");  // stretched over the right half: 400 x 600
    right->anchorMin = {0.5f, 0};
    right->anchorMax = {1, 1};
    right->pivot = {0, 0};
    right->sizeDelta = {0, 0};
    Node* corner = right->CreateChild("Corner");  // at the top-right corner of the right half
    corner->anchorMin = corner->anchorMax = {1, 1};
    EXPECT_EQ(right->size(), (Vec2{400, 600}));
    // Root centre (500, 400); inset 800 x 600 about it; right half from x = 500, top y = 700.
    EXPECT_NEAR(corner->position().x, 900, 1e-3);
    EXPECT_NEAR(corner->position().y, 700, 1e-3);

    right->localRotation = 30;
    right->localScale = {2, 0.5f, 1};
    corner->localScale = {1.5f, 3, 1};
    Node* leaf = corner;
    for (int i = 0; i < 40; ++i) {  // a chain deeper than any screen
        leaf = leaf->CreateChild("L");
        leaf->anchorMin = {0, 0};
        leaf->anchorMax = {1, 1};
        leaf->anchoredPosition = {1, -1};
        if (i % 7 == 0) leaf->localRotation = -15;
        for (Node* n : {corner, leaf}) {
            for (Vec2 p : {Vec2{0, 0}, Vec2{123, -45}, Vec2{-7.5f, 900}}) {
                const Vec2 stepwise = n->InverseTransformPoint(p);
                const Vec2 matrix = n->WorldToLocal().Apply(p);
                EXPECT_NEAR(stepwise.x, matrix.x, 2e-2);
                EXPECT_NEAR(stepwise.y, matrix.y, 2e-2);
                const Vec2 back = n->TransformPoint(stepwise);
                EXPECT_NEAR(back.x, p.x, 2e-2);
                EXPECT_NEAR(back.y, p.y, 2e-2);
            }
        }
    }
    // A parent scaled to nothing leaves no inverse: points map to the origin.
    inset->localScale = {0, 1, 1};
    EXPECT_EQ(corner->InverseTransformPoint({10, 10}), (Vec2{0, 0}));
}
