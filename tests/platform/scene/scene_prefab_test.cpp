/*
 * Reads prefab text into node trees and writes it back, checks that faulty prefabs are refused
 * with a message that says where and why, and takes scenes through loading, unloading and
 * replacement. The prefab tests work on detached trees without an engine; parsing gets its sprites
 * from a context whose callback makes them on demand. The scene test needs an engine, since it
 * checks what is gone and what survives after a step.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/engine/engine.h"
#include "platform/scene/graphics.h"
#include "platform/scene/prefab.h"

using namespace sk;

namespace {
PrefabContext Ctx() {
    PrefabContext ctx;
    ctx.address = "test.prefab";
    ctx.sprite = [](const std::string& name) -> SpritePtr {
        // Asking the cache first means that parsing the same prefab again gets the sprites already
        // made for the first tree.
        if (SpritePtr s = SpriteCache::Get().Find(name)) return s;
        // rfind limited to position 0 is a prefix test: names that begin with "missing" play the
        // part of sprites that are not loaded, and null makes the parser refuse the prefab.
        if (name.rfind("missing", 0) == 0) return nullptr;
        auto s = std::make_shared<Sprite>();
        s->name = name;
        // 4 x 4 pixels at four bytes each make the 64 bytes.
        s->texture = CreateTexture(name, 4, 4, std::vector<uint8_t>(64, 255));
        s->region = {0, 0, 4, 4};
        return SpriteCache::Get().Add(s);
    };
    return ctx;
}

const char* kPrefab = R"({"format":1,"root":{"name":"Dialog","tag":"dlg","rect":{"size":[600,400],"pos":[0,50]},
  "components":[{"type":"CanvasGroup","alpha":0.5}],
  "children":[
    {"name":"Panel","rect":{"anchorMin":[0,0],"anchorMax":[1,1],"size":[0,0]},
     "components":[{"type":"Image","sprite":"UI/panel.png","imageType":"sliced","border":[8,8,8,8],"color":"#FF8000"}]},
    {"name":"Title","active":false,"components":[{"type":"Text","text":"Hello","size":52,"align":"upperLeft","direction":"fromText"}]},
    {"name":"Ok","components":[{"type":"Image","sprite":"UI/btn.png","fillMethod":"radial360","imageType":"filled","fillAmount":0.25},{"type":"Button"}]}
  ]}})";
}  // namespace

TEST(Prefab, ReadsNodesComponentsAndRoundTrips) {
    PrefabContext ctx = Ctx();
    std::string err;
    std::unique_ptr<Node> root = ParsePrefab(kPrefab, ctx, err);
    ASSERT_TRUE(root) << err;
    EXPECT_EQ(root->tag, "dlg");
    EXPECT_FLOAT_EQ(root->GetComponent<CanvasGroup>()->alpha, 0.5f);
    auto* panel = root->Find("Panel")->GetComponent<Image>();
    EXPECT_EQ(panel->type, Image::Type::Sliced);
    // The green byte of #FF8000 is hex 80, which is 128, and channels are scaled by 255.
    EXPECT_FLOAT_EQ(panel->color.g, 128.0f / 255.0f);
    EXPECT_EQ(panel->sprite->name, "UI/panel.png");
    EXPECT_FALSE(root->Find("Title")->activeSelf());
    EXPECT_EQ(root->Find("Title")->GetComponent<Text>()->alignment, TextAlign::UpperLeft);
    EXPECT_EQ(root->Find("Title")->GetComponent<Text>()->direction, TextDirection::FromText);
    EXPECT_NE(root->Find("Ok")->GetComponent<Button>(), nullptr);

    // Written back and read again, the tree is the same.
    std::string text = WritePrefab(*root);
    std::unique_ptr<Node> again = ParsePrefab(text, ctx, err);
    ASSERT_TRUE(again) << err;
    // Comparing the two texts covers everything the writer puts out. A field it left out would be
    // absent from both and go unnoticed, which is why some values are also checked on the tree.
    EXPECT_EQ(WritePrefab(*again), text);
    EXPECT_EQ(again->Find("Ok")->GetComponent<Image>()->sprite->name, "UI/btn.png");
    EXPECT_EQ(again->Find("Title")->GetComponent<Text>()->direction, TextDirection::FromText);
}

TEST(Prefab, CollectsEverySpriteName) {
    std::vector<std::string> names;
    // Works on the raw JSON, so no context is needed and no sprite is created. The names come in
    // document order, Panel before Ok.
    CollectSpriteNames(nlohmann::json::parse(kPrefab), names);
    EXPECT_EQ(names, (std::vector<std::string>{"UI/panel.png", "UI/btn.png"}));
}

TEST(Prefab, ErrorsNameAddressPathAndFault) {
    struct Bad {
        const char* json;
        const char* wantInError;
    } cases[] = {
        {"not json", "not valid JSON"},
        {R"({"format":2,"root":{}})", "unsupported format 2"},
        {R"({"format":1,"root":{"name":"R","children":[{"name":"C","components":[{"type":"Wobble"}]}]}})", "R/C: unknown component type \"Wobble\""},
        {R"({"format":1,"root":{"name":"R","components":[{"type":"Image","sprite":"missing.png"}]}})", "sprite \"missing.png\" is not loaded"},
        {R"({"format":1,"root":{"name":"R","components":[{"type":"Image","color":"#12"}]}})", "colour"},
        {R"({"format":1,"root":{"name":"R","rect":{"size":[1]}}})", "expected two numbers"},
        {R"({"format":1,"root":{"name":"R","components":[{"type":"Text","size":"big"}]}})", "R:"},
        {R"({"format":1,"root":{"name":"R","components":[{"type":"Text","direction":"rtl"}]}})", "unknown direction \"rtl\""},
    };
    for (const Bad& b : cases) {
        PrefabContext ctx = Ctx();
        std::string err;
        // A refused prefab gives null, not a partial tree, and the message must hold both the
        // address from the context and the fault.
        EXPECT_EQ(ParsePrefab(b.json, ctx, err), nullptr) << b.json;
        EXPECT_NE(err.find("test.prefab"), std::string::npos) << err;
        EXPECT_NE(err.find(b.wantInError), std::string::npos) << err;
    }
}

TEST(Scenes, AddAndUnloadRunsDestroyAndKeepsSurvivors) {
    Engine engine;
    auto content = std::make_unique<Node>("content");
    content->CreateChild("Manager");
    content->CreateChild("Canvas")->AddComponent<Canvas>();
    Scene* boot = engine.scenes.AddScene("LoadScene", std::move(content), LoadSceneMode::Single);
    // The node handed to AddScene serves as the top of the scene, so its children are found by
    // bare name, without a "content/" prefix.
    Node* manager = boot->Find("Manager");
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(manager->activeInHierarchy());
    // Must come before the unload: it takes the manager out of LoadScene, which would otherwise
    // destroy it along with the rest.
    engine.scenes.DontDestroyOnLoad(manager);
    Ref<Node> keep = manager;
    // The canvas stays behind as the counterpart: its handle must turn null, while the manager's
    // must still resolve. Handles are used because a raw pointer could not tell the two apart.
    Ref<Node> canvas = boot->Find("Canvas");

    auto main = std::make_unique<Node>("m");
    main->CreateChild("Menu");
    engine.scenes.AddScene("GameScene", std::move(main), LoadSceneMode::Additive);
    EXPECT_NE(engine.scenes.GetScene("LoadScene"), nullptr);
    EXPECT_TRUE(engine.scenes.UnloadScene("LoadScene"));
    // No step has run since the first call, yet the second returns false: a scene already being
    // unloaded cannot be unloaded again.
    EXPECT_FALSE(engine.scenes.UnloadScene("LoadScene"));
    engine.Step(0.1f, {});
    EXPECT_EQ(engine.scenes.GetScene("LoadScene"), nullptr);
    EXPECT_EQ(canvas.get(), nullptr);
    EXPECT_NE(keep.get(), nullptr) << "an object moved to the surviving scene outlives its scene";
    EXPECT_NE(engine.scenes.GetScene("GameScene")->Find("Menu"), nullptr);

    // Loading alone replaces every scene but the survivors.
    engine.scenes.AddScene("Other", std::make_unique<Node>("o"), LoadSceneMode::Single);
    engine.Step(0.1f, {});
    // GameScene was not unloaded by name; loading Other in single mode is what removed it, and the
    // manager outlives this replacement too.
    EXPECT_EQ(engine.scenes.GetScene("GameScene"), nullptr);
    EXPECT_NE(keep.get(), nullptr);
}
